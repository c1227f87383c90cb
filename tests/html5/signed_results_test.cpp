// Change results that travel in the redirect (ChangeResultKeyFile): signed
// with the key every host shares, shown by any host that has the key, for an
// hour; a link that is altered, unsigned, too old or malformed gets 400, and
// a key that cannot serve stops the change with a configuration error.

#include <gnutls/crypto.h>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// Fifty-three bytes, so it clears the minimum of 32 that the configuration error in the last test
// names. The key file and signedBy must use the same bytes, or the tokens made here would not
// verify.
const std::string kKey = "0123456789abcdef0123456789abcdef-shared-by-every-host";

// The signed token of the redirect; empty when there is none.
std::string signedToken(const CgiResult& result)
{
    // The signature part is exactly 43 characters: a 32-byte digest is 256 bits, which gives 42
    // full groups of six and a last character for the 4 bits left over, with no padding. Group 2
    // is the token, because group 1 is the line start.
    static const std::regex location(
        "(^|\n)Location: /cgi-bin/quorlex.cgi\\?changeresult=([A-Za-z0-9_-]+\\.[A-Za-z0-9_-]{43})"
        "&quorlexdomain=test(\n|$)");
    std::smatch match;
    // A named copy, because the match holds iterators into the string that was searched and is
    // read after the search returns.
    const std::string headers = result.headers();
    return std::regex_search(headers, match, location) ? match[2].str() : std::string();
}

std::string base64Url(const std::string& bytes)
{
    // The URL alphabet has '-' and '_' where plain base64 has '+' and '/', so a token needs no
    // escaping in a query.
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        // Old bits are never masked off; they shift out at the top, which is well defined for an
        // unsigned. At most 4 bits wait from earlier bytes, so no more than 12 matter at a time.
        bits = bits << 8 | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += alphabet[(bits >> count) & 63];
        }
    }
    // The last 2 or 4 bits are filled up with zeros on the right and no '=' follows. For the
    // single byte "M" (77) the loop emits index 19, 'T', and leaves 2 bits; 77 << 4 masked with 63
    // is 16, 'Q', so the text is "TQ".
    if (count > 0) {
        text += alphabet[(bits << (6 - count)) & 63];
    }
    return text;
}

// A token as a host with the key signs it, for a result text of the test's
// own.
std::string signedBy(const std::string& key, const std::string& text)
{
    // The signature covers the plain result text, not its base64url form.
    unsigned char digest[32];
    gnutls_hmac_fast(GNUTLS_MAC_SHA256, key.data(), key.size(), text.data(), text.size(), digest);
    // The length is passed along because a digest may contain zero bytes, which would otherwise
    // end the string early.
    return base64Url(text) + "." + base64Url(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string resultText(std::time_t signedAt)
{
    // One name=value pair to a line. The dn is percent-encoded, so its '=' and ',' read as %3D and
    // %2C; the time is in whole seconds and comes last.
    return "domain=test\nkind=deleted\ndn=cn%3DGone%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg\nkey=\ntrigger=\ntime=" +
           std::to_string(signedAt) + "\n";
}

class SignedResults : public ::testing::Test {
protected:
    SignedResults()
    {
        // Written without a line break, so the file holds exactly the bytes of kKey. The temporary
        // stream closes at the end of the statement, before a program run can read the file.
        std::ofstream(work.file("key")) << kKey;
        std::ofstream(work.file("short")) << "too short";
    }

    // One web host: its own record folder, which a signed result never uses.
    std::string host(const std::string& name, const std::string& keyFile = "key") const
    {
        // Hosts made with different names share the key file by default and differ in their record
        // folder. A keyFile that the constructor did not write gives a path to a missing file.
        return Config()
            .setting("PageType:Html5")
            .setting("DeleteEntry:T")
            .setting("ChangeRecordDirectory:" + work.file(name))
            .setting("ChangeResultKeyFile:" + work.file(keyFile))
            .text();
    }

    CgiResult resultPage(const std::string& token, const std::string& config) const
    {
        // The token goes into the query as it is, so a caller whose token has characters outside
        // the base64url alphabet must encode it first.
        return get("changeresult=" + token + "&quorlexdomain=test", config);
    }

    WorkDir work;
};

TEST_F(SignedResults, AChangeThroughOneHostShowsItsResultThroughAnother)
{
    const std::string cn = uniqueName("Signed Update");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"description", "Old"}});
    Fields fields = formInputs(get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), host("one")).body());
    // Edits the fields in place: the description gets a new value, the password is filled in, and
    // the rest goes back as the form gave it.
    for (auto& [name, value] : fields) {
        value = name == "description" ? "Secret new value" : name == "updatepassword" ? "adminpw" : value;
    }
    const CgiResult posted = postForm(fields, host("one"));
    EXPECT_EQ(statusOf(posted), "303") << posted.out;
    const std::string token = signedToken(posted);
    // Stops here, since the checks below would mean nothing with an empty token.
    ASSERT_FALSE(token.empty()) << posted.out;
    EXPECT_LT(token.size(), 2900u);
    EXPECT_EQ(Directory::fixture().values(entry.dn(), "description"), std::vector<std::string>{"Secret new value"});

    // Host two has the key but not the record folder of host one, so what it shows must come from
    // the token itself.
    const CgiResult shown = resultPage(token, host("two"));
    EXPECT_EQ(statusOf(shown), "200");
    EXPECT_IN_ORDER(shown.body(), {"<h1>Entry updated</h1>", "<p><strong>" + cn + "</strong> was changed.</p>",
                                   "<p>Changed fields:</p>", "<li>Description</li>", "Back to the entry"});
    EXPECT_TRUE(lacks(shown.body(), "Secret new value")) << "the link carries no values";
    // Showing a result does not use it up: the same link gives the same output again.
    EXPECT_EQ(resultPage(token, host("two")).out, shown.out);
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(access(work.file("one").c_str(), F_OK), 0) << "no host keeps a record";
}

TEST_F(SignedResults, LinksThatNoHostSignedOrThatAreTooOldAreRefused)
{
    const std::time_t now = std::time(nullptr);
    const std::string fresh = signedBy(kKey, resultText(now));
    // A control for the cases below: if the test signed differently from the program, they would
    // be refused for the wrong reason.
    ASSERT_EQ(statusOf(resultPage(fresh, host("any"))), "200") << "the test signs as the program does";
    std::string altered = fresh;
    // The fourth character belongs to the text, which starts "ZG9t" for "dom". Turning 't' into
    // 'A' makes that "do@", so the token still decodes and the signature is what fails. The choice
    // of letter ensures a real change.
    altered[3] = altered[3] == 'A' ? 'B' : 'A';
    // Signed with the right key and at the right time, so that the signature and the age cannot be
    // the reason for the refusal.
    const std::string otherDomain = signedBy(kKey, "domain=other\nkind=deleted\ndn=x\ntime=" + std::to_string(now) + "\n");
    struct Case {
        const char* name;
        std::string token;
        const char* heading;
        const char* log;
    };
    // The age cases are correctly signed. 3700 seconds is 100 past the hour, which leaves no doubt
    // about the limit, and a time an hour ahead gets the same answer as one that is too old.
    const Case cases[] = {
        {"another key", signedBy("another key of thirty-two bytes or more", resultText(now)),
         "This result link is damaged", "its signature does not match"},
        {"an altered result", altered, "This result link is damaged", "its signature does not match"},
        {"signed over an hour ago", signedBy(kKey, resultText(now - 3700)), "This result is no longer shown",
         "it is older than an hour"},
        {"signed in the far future", signedBy(kKey, resultText(now + 3600)), "This result is no longer shown",
         "it is older than an hour"},
        {"another domain's result", otherDomain, "This result link is damaged", "it is malformed"},
        {"no signature", base64Url(resultText(now)), "This result link is damaged", "it is malformed"},
        {"not base64url", "a+b/c.d=e", "This result link is damaged", "it is malformed"},
        {"a record folder's token", "0123456789abcdef0123456789abcdef", "This result link is damaged",
         "it is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Encoded because of the case with '+', which a query would otherwise turn into a space.
        const CgiResult refused = resultPage(formEncode(c.token), host("any"));
        EXPECT_EQ(statusOf(refused), "400");
        EXPECT_IN_ORDER(refused.body(), {std::string("<h1>") + c.heading + "</h1>"});
        // Compares the whole error output, so a refusal logs this one line and nothing more.
        EXPECT_EQ(refused.err, std::string("quorlex: a change result link refused: ") + c.log + "\n");
    }
}

TEST_F(SignedResults, AKeyThatCannotServeStopsTheChange)
{
    const std::string cn = uniqueName("Signed Key");
    const ScratchEntry entry = ScratchEntry::person(cn, {});
    struct Case {
        const char* file;
        std::string problem;
    };
    const Case cases[] = {
        {"short", "ChangeResultKeyFile " + work.file("short") +
                      " holds 9 bytes; it must hold at least 32 random bytes, the same on every host"},
        {"missing", "ChangeResultKeyFile " + work.file("missing") + " cannot be read: No such file or directory"},
    };
    // Both rounds use the same entry, which works because neither deletion may take effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CgiResult deletion =
            postForm({{"quorlexdomain", "test"}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}},
                     host("one", c.file));
        EXPECT_EQ(statusOf(deletion), "500");
        // The page carries the problem escaped as markup, while the log line below has it as plain
        // text.
        EXPECT_IN_ORDER(deletion.body(), {"<h1>Configuration error</h1>", escapeMarkup(c.problem)});
        EXPECT_EQ(deletion.err, "quorlex: " + c.problem + "\n");
        EXPECT_TRUE(Directory::fixture().exists(entry.dn())) << "nothing was deleted";
        // The token is signed with kKey and is fresh, so the 500 comes from the host's own key
        // file: showing a result needs a usable key just as making one does.
        EXPECT_EQ(statusOf(resultPage(signedBy(kKey, resultText(std::time(nullptr))), host("one", c.file))), "500");
    }
}

} // namespace
} // namespace quorlex::test
