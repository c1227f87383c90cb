// Values that reach the program through its environment and the error log:
// a SERVER_NAME with markup is escaped in every link back to the program,
// and control characters of request values never start a line of the log.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

// One page that links back to the program. The link begins right behind the host, so the check
// covers the place where the escaped name meets the rest of the address.
struct HostCase {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::pair<std::string, std::string>> form; // {dn} stands for the scratch entry's DN
    std::string method;
    std::string link; // what follows the escaped host in the link
};

TEST(Environment, ServerNameWithMarkupIsEscapedInEveryLink)
{
    // Holds a double quote, an apostrophe, both angle brackets and an ampersand, so that each of
    // them has to turn up escaped in the link.
    const std::string host = "x\"><script>alert('h')</script>&y";
    const std::string escapedHost = "x&quot;&gt;&lt;script&gt;alert(&#39;h&#39;)&lt;/script&gt;&amp;y";
    // The update case changes this entry, so the John Smith that the other cases look up stays as
    // he is.
    const ScratchEntry entry = ScratchEntry::person(uniqueName("Host Link"));
    const HostCase cases[] = {
        {"result row, full page", {"PageType:HtmlExtra"}, {{"selectoption", "name"}, {"searchfor", "John Smith"}},
         "GET", "/cgi-bin/quorlex.cgi?info=John+Smith&quorlexdomain=test\">"},
        {"result row, minimal page", {"PageType:HtmlMinimal"},
         {{"selectoption", "name"}, {"searchfor", "John Smith"}}, "GET",
         "/cgi-bin/quorlex.cgi?info=John+Smith&quorlexdomain=test\">"},
        {"result row, WML deck", {"PageType:WmlMinimal"}, {{"selectoption", "name"}, {"searchfor", "John Smith"}},
         "GET", "/cgi-bin/quorlex.cgi?info=John+Smith&amp;quorlexdomain=test\">"},
        {"search Return link", {"UrlReturnLink:index.html"}, {{"selectoption", "name"}, {"searchfor", "John Smith"}},
         "GET", "/index.html\">Return</a>"},
        {"information page Return link", {"UrlReturnLink:index.html"}, {{"info", "John Smith"}}, "GET",
         "/index.html\">Return</A>"},
        {"update Return link", {"UrlReturnLink:index.html", "UpdatePassword:F"},
         {{"sn", "Changed"}, {"entrydn", "{dn}"}}, "POST", "/index.html\">Return</a>"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        for (const std::string& line : c.settings) {
            config.setting(line);
        }
        // Both methods carry the same encoded string: GET as the query, POST as the request body.
        std::string body = "quorlexdomain=test";
        for (const auto& [key, value] : c.form) {
            // The DN is put in before encoding, because its equals signs and commas must not be
            // read as part of the form.
            body += "&" + formEncode(key) + "=" + formEncode(value == "{dn}" ? entry.dn() : value);
        }
        CgiRequest request;
        request.method = c.method;
        (c.method == "GET" ? request.query : request.body) = body;
        request.config = config.text();
        request.environment = {{"SERVER_NAME", host}};
        const CgiResult result = runCgi(request);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), {"<a href=\"http://" + escapedHost + c.link});
        EXPECT_TRUE(lacks(result.body(), "<script>"));
        // The raw start of the host would mean that its quote had closed the href attribute.
        EXPECT_TRUE(lacks(result.body(), "x\">"));
    }
}

// The newline is followed by "quorlex:", so written raw it would look like a message of the
// program's own. Each control character is shown as a backslash, an x and two hex digits: the
// newline as \x0A, the escape character as \x1B.
TEST(Environment, ControlCharactersOfTheDomainNameCannotForgeLogLines)
{
    const std::string domain = "a\nquorlex: forged\r\tline\x1b";
    CgiRequest request;
    request.query = form({{"quorlexdomain", domain}});
    request.config = Config().text();
    const CgiResult result = runCgi(request);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    const std::string shown = "a\\x0Aquorlex: forged\\x0D\\x09line\\x1B";
    // Comparing the whole log proves that there is exactly one line; a search for the text alone
    // would miss a second one.
    EXPECT_EQ(result.err, "quorlex: ERROR: No domain defined for " + shown + " in " + result.configPath + ".\n");
    EXPECT_IN_ORDER(result.body(), {"Message: ERROR: No domain defined for " + shown + " in <TT>"});
}

} // namespace
} // namespace quorlex::test
