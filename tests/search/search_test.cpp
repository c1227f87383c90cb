// The search action against the test directory: the filter shapes and the
// escaping of the searched text, each checked in the filter the page shows
// and in the entries listed; the choice of the field, the page around the
// listing, OutputEmailCutPaste and the Return link.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

const Directory& directory() { return Directory::fixture(); }

// The searchable fields cn ("name"), sn ("surname") and givenName
// ("given"), all three with the same wildcard flags.
Config searchConfig(bool leading, bool trailing)
{
    // Leading flag first, then trailing, as they stand in a field line after the attribute: (true,
    // false) gives "T:F".
    const std::string flags = std::string(leading ? "T" : "F") + ":" + (trailing ? "T" : "F");
    Config config;
    config.clearFields()
        .field("field:cn:" + flags + ":Name:name:T:T:F:30:0:FN:F")
        .field("field:sn:" + flags + ":Surname:surname:T:T:T:30:0:N:F")
        .field("field:givenName:" + flags + ":Given name:given:T:T:T:30:0:+:F");
    return config;
}

// Replaces the ampersand alone, which is enough for the filters of the table below: none of them
// holds an angle bracket or a quote. A new case with one of those needs more here.
std::string escapedForMarkup(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    return out;
}

std::vector<std::string> cnsOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> cns;
    for (const Entry& entry : entries) {
        cns.push_back(entry.value("cn"));
    }
    // The directory's answer comes in its own order, so it is sorted to compare with the listing,
    // which is in cn order.
    return sortedIgnoringCase(cns);
}

struct ShapeCase {
    const char* name;
    // Whole configuration lines, added to the fields of searchConfig().
    std::vector<std::string> settings;
    bool leading;
    bool trailing;
    const char* option;
    const char* text;
    // The filter as the directory gets it, before any escaping for the page.
    const char* filter;
    std::vector<std::string> listed; // in cn order
};

// Each case is checked from two sides: the page must show the expected filter and list the
// expected entries, and the same filter sent straight to the directory must find those entries
// too. A wrong expectation in the table therefore fails even if the program agrees with it.
TEST(Search, FilterShapesAndEscapingReachTheDirectory)
{
    // In the injection cases the typed brackets would end the cn component and start another.
    // Escaped, they are part of the value: "a)(uid=*" becomes the single component
    // cn=a\29\28uid=*, which matches nobody. "Paren (Left" shows the other side, that an escaped
    // bracket still finds an entry whose name has one.
    const ShapeCase cases[] = {
        {"plain term", {}, false, false, "surname", "Smith", "sn=Smith", {"John Smith"}},
        {"both wildcards", {}, true, true, "surname", "mith", "sn=*mith*", {"Anna Smithson", "Bob Smithers", "John Smith"}},
        {"blanks around the text", {}, false, true, "surname", "  Smith  ", "sn=Smith*",
         {"Anna Smithson", "Bob Smithers", "John Smith"}},
        {"star alone", {"FilterSuffix:givenName=Jane"}, true, true, "surname", "*", "(&(sn=*)(givenName=Jane))",
         {"Jane Roe"}},
        {"AddFilter wins", {"AddFilter:objectClass=inetOrgPerson", "FilterPrefix:givenName=Nobody", "FilterSuffix:sn=None"},
         false, false, "surname", "Smith", "(&(objectClass=inetOrgPerson)(sn=Smith))", {"John Smith"}},
        {"FilterPrefix", {"FilterPrefix:givenName=Bob"}, false, true, "surname", "Smith", "(&(givenName=Bob)(sn=Smith*))",
         {"Bob Smithers"}},
        {"FilterSuffix", {"FilterSuffix:givenName=Bob"}, false, true, "surname", "Smith", "(&(sn=Smith*)(givenName=Bob))",
         {"Bob Smithers"}},
        {"FilterPrefix and FilterSuffix", {"FilterPrefix:objectClass=person", "FilterSuffix:givenName=Anna"}, false, true,
         "surname", "Smith", "(&(&(objectClass=person)(sn=Smith*))(givenName=Anna))", {"Anna Smithson"}},
        {"injection", {}, false, false, "name", "a)(uid=*", "cn=a\\29\\28uid=*", {}},
        {"injection inside AddFilter", {"AddFilter:sn=Smith"}, false, false, "name", "*)(|(cn=*",
         "(&(sn=Smith)(cn=*\\29\\28|\\28cn=*))", {}},
        {"literal parenthesis", {}, false, false, "name", "Paren (Left", "cn=Paren \\28Left", {"Paren (Left"}},
        {"typed star is a wildcard", {}, false, false, "name", "Star*", "cn=Star*", {"Star*Man"}},
        {"star inside the text", {}, false, false, "name", "J*n Smith", "cn=J*n Smith", {"John Smith"}},
        {"typed star beside the field's own", {}, false, true, "name", "Star*", "cn=Star*", {"Star*Man"}},
        {"typed stars beside both of the field's own", {}, true, true, "surname", "*mith*", "sn=*mith*",
         {"Anna Smithson", "Bob Smithers", "John Smith"}},
        {"a run of typed stars", {}, false, false, "name", "J**n Smith", "cn=J*n Smith", {"John Smith"}},
        {"UTF-8 text", {}, false, false, "given", "Jürgen", "givenName=Jürgen", {"Jürgen Müller"}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that the settings of one do not carry over to the next.
        Config config = searchConfig(c.leading, c.trailing);
        for (const std::string& line : c.settings) {
            config.setting(line);
        }
        const CgiResult result = search(c.option, c.text, config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // The page shows the filter as markup, so the "&" of a combined filter appears there as
        // "&amp;".
        EXPECT_EQ(writtenFilter(result.out), escapedForMarkup(c.filter));
        EXPECT_EQ(listedKeys(result.out), c.listed);
        EXPECT_EQ(writtenCount(result.out), std::to_string(c.listed.size()));
        // The directory itself gives the same entries for that filter.
        EXPECT_EQ(cnsOf(directory().search(c.filter)), c.listed);
        EXPECT_EQ(result.err, "");
    }
}

// A search with an empty filter, which the program answers as the server
// would (a protocol error) without sending it; the sanitizer build checks
// that nothing leaks on the way.
CgiResult searchWithEmptyFilter(const std::string& query, const std::string& config)
{
    // Takes the finished query string, so that a caller can leave out selectoption altogether.
    CgiRequest request;
    request.query = query;
    request.config = config;
    return runCgi(request);
}

// How a full page reports the error: the open paragraph is closed, the message stands on its own
// line, and a new paragraph begins.
const char* const kProtocolErrorReport = "There has been a LDAP search error</p>\nProtocol error\n<p>\n";

TEST(Search, SearchOptionChoosesTheFirstFieldWithThatOptionExactly)
{
    Config config;
    // The options overlap on purpose: sn and givenName both have an empty one, cn and description
    // share "name", and mail has "Name". No field has a wildcard, so the filter shows which
    // attribute was chosen and nothing more.
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0:FN:F")
        .field("field:sn:F:F:Surname::T:T:T:30:0:N:F")
        .field("field:givenName:F:F:Given name::T:T:T:30:0:+:F")
        .field("field:mail:F:F:E-mail:Name:T:T:T:30:0::F")
        .field("field:description:F:F:About:name:T:T:T:30:0::F");
    struct {
        const char* option;
        const char* filter;
    } const cases[] = {
        {"", "sn=Smith"},       // the first field with an empty option
        {"name", "cn=Smith"},   // the first of two fields with this option
        {"Name", "mail=Smith"}, // options compare with letter case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const CgiResult result = search(c.option, "Smith", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(writtenFilter(result.out), c.filter);
    }
    // An option that names no field gives no term; without filter settings
    // the filter is empty, with them it holds an empty component.
    const CgiResult nonesuch = searchWithEmptyFilter(
        form({{"quorlexdomain", Config::domain}, {"selectoption", "nonesuch"}, {"searchfor", "Smith"}}), config);
    ASSERT_TRUE(nonesuch.exitedWith(0)) << nonesuch;
    // No field means no term, and without settings there is nothing else to put in the filter.
    EXPECT_IN_ORDER(nonesuch.out, {kProtocolErrorReport});
    // With this setting the filter becomes (&(objectClass=person)()). It is no longer empty, so it
    // takes another path: the client library itself turns down the empty component, with its own
    // negative code -7 and not a result from the server.
    config.setting("AddFilter:objectClass=person");
    const CgiResult component = search("nonesuch", "Smith", config);
    ASSERT_TRUE(component.exitedWith(0)) << component;
    EXPECT_IN_ORDER(component.out, {"There has been a LDAP search error</p>\nBad search filter\n<p>\n"});
    EXPECT_IN_ORDER(component.err, {"ldap_search: Bad search filter (-7)\n"});
}

// Unlike the empty option in the test above, which picks a field that has an empty option, here
// the parameter is missing from the query and the default fields are in use. No field is chosen,
// and the page still has to close with its Return link.
TEST(Search, WithoutSelectOptionTheEmptyFilterIsSearched)
{
    Config config;
    config.setting("UrlReturnLink:index.html");
    const CgiResult result = searchWithEmptyFilter(form({{"quorlexdomain", Config::domain}, {"searchfor", "Smith"}}), config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<h1>Results from database search:</h1>\n" + std::string(kProtocolErrorReport) +
                                 "<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>"});
    // Compared as a whole: one line with LDAP result code 2 and no "matched DN" line after it.
    EXPECT_EQ(result.err, "ldap_search: Protocol error (2)\n");
}

// The full page names the reason and writes a diagnostic to the error output; the minimal page and
// the deck say just "Search error" and leave that output empty. The deck also leaves out the
// Return link, although UrlReturnLink is set for all three.
TEST(Search, FailedSearchIsReportedPerPageTypeAndThePageStillEnds)
{
    struct {
        const char* pageType;
        std::string fragment;
        const char* diagnostic;
    } const cases[] = {
        {"HtmlExtra",
         "<h1>Results from database search:</h1>\n"
         "There has been a LDAP search error</p>\nNo such object\n<p>\n"
         "<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>",
         "ldap_search: No such object (32)\n\tmatched DN: dc=example,dc=org\n"},
        {"HtmlMinimal",
         "Quorlex \"Community\" version from Tovarin<p>\n"
         "Search error\n"
         "<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>",
         ""},
        {"WmlMinimal", "<p>Quorlex \"Community\" from Tovarin</p>\n<p>Search error</p>\n</card>\n</wml>\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageType);
        Config config;
        config.setting(std::string("PageType:") + c.pageType).setting("UrlReturnLink:index.html");
        // The base does not exist but its parent does, so the server answers with code 32 and
        // names dc=example,dc=org as the nearest entry it could match.
        config.setting("SearchBase:ou=Nowhere,dc=example,dc=org");
        const CgiResult result = search("surname", "Smith", config);
        // A failed search is reported in the page, so the program still exits with 0.
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.fragment});
        EXPECT_EQ(result.err, c.diagnostic);
        // After an error neither an empty table nor a count of 0 may follow, since either would
        // read as a search that found nothing.
        EXPECT_TRUE(lacks(result.out, "<table"));
        EXPECT_TRUE(lacks(result.out, "Number of matches"));
    }
}

// The fragments show the order of the parts, while the ending is compared with the very last bytes
// of the output, so nothing may follow it. The deck ends without a Return link even where one is
// configured.
TEST(Search, PageAroundTheListingPerPageType)
{
    struct {
        const char* pageType;
        bool returnLink;
        std::vector<std::string> fragments;
        const char* ending;
    } const cases[] = {
        {"HtmlExtra", true,
         {"<title>QUORLEX: Results from database search.</title>", "<h1>Results from database search:</h1>\n<dl><dd>\n",
          "Number of matches:1<br />\n <small>Search filter: sn=Smith</small></p><hr /><p>\n"},
         "</p><hr /><p>\n<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>"},
        {"HtmlExtra", false, {"<h1>Results from database search:</h1>\n"}, "<small>Search filter: sn=Smith</small></p><hr /><p>\n</body></html>"},
        {"HtmlMinimal", true, {"<title>QUORLEX</title>", "info=John+Smith"},
         "<hr />\n<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>"},
        {"WmlMinimal", true, {"<card id=\"results\" title=\"Results from database search.\" newcontext=\"true\">\n"},
         "VCard</a></p></card>\n</wml>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pageType) + (c.returnLink ? " with" : " without") + " UrlReturnLink");
        // Without wildcards "Smith" matches John Smith alone, which gives the count of 1 and the
        // bare filter sn=Smith in the fragments.
        Config config = searchConfig(false, false);
        config.setting(std::string("PageType:") + c.pageType);
        if (c.returnLink) {
            config.setting("UrlReturnLink:index.html");
        }
        const CgiResult result = search("surname", "Smith", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, c.fragments);
        const std::string ending = c.ending;
        // Has to stop the test when the output is shorter than the ending: the unsigned
        // subtraction below would wrap round and substr would throw.
        ASSERT_GE(result.out.size(), ending.size());
        EXPECT_EQ(result.out.substr(result.out.size() - ending.size()), ending);
        if (std::string(c.pageType) != "HtmlExtra") {
            // The colon matters: the deck's card title holds the same words with a full stop, and
            // only the full page has them as a heading with a colon.
            EXPECT_TRUE(lacks(result.out, "Results from database search:"));
        }
    }
}

// The setting replaces the listing with a fixed notice, but the page keeps its heading and its
// Return link.
TEST(Search, OutputEmailCutPasteMakesNoSearch)
{
    Config config;
    config.setting("OutputEmailCutPaste:T").setting("UrlReturnLink:index.html");
    const CgiResult result = search("surname", "Smith", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<h1>Results from database search:</h1>\n"
                                 "This functionality not available yet!\n"
                                 "<br /><a href=\"http://localhost/index.html\">Return</a><br /></body></html>"});
    EXPECT_TRUE(lacks(result.out, "<table"));
    // Neither an entry nor the searched text may appear, so the filter line is missing as well.
    EXPECT_TRUE(lacks(result.out, "Smith"));
}

TEST(Search, ReturnLinkUsesTheWebServerBaseUrl)
{
    Config config;
    config.setting("UrlReturnLink:phone/index.html").setting("WebServer:www.example.org").setting("WebServerPort:8181");
    const CgiResult result = search("surname", "Smith", config);
    EXPECT_IN_ORDER(result.out,
                    {"<br /><a href=\"http://www.example.org:8181/phone/index.html\">Return</a><br /></body></html>"});
}

TEST(Search, SearchTextNeverReachesThePageUnescaped)
{
    const std::string text = "<script>alert('x')</script>\"&";
    const CgiResult result = search("surname", text, Config());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Two escapings lie on top of each other. The filter turns the brackets of alert('x') into \28
    // and \29, then the page turns the quotes into &#39;, which gives alert\28&#39;x&#39;\29. The
    // last star is the field's trailing wildcard.
    EXPECT_EQ(writtenFilter(result.out), "sn=&lt;script&gt;alert\\28&#39;x&#39;\\29&lt;/script&gt;&quot;&amp;*");
    // Searches the whole output and not just the filter line, so the text would be found wherever
    // else the page repeated it.
    EXPECT_TRUE(lacks(result.out, "<script"));
    EXPECT_TRUE(lacks(result.out, "'x'"));
    // The text is still a valid filter value: the search runs and finds nothing, with no error
    // page.
    EXPECT_EQ(writtenCount(result.out), "0");
}

} // namespace
} // namespace quorlex::test
