// The program as a web server starts it: the version option, the domain
// check, configuration errors on the error page, the page for a request
// without an action key, and the page frame of every page type.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Expect.h"

namespace {

using quorlex::test::CgiRequest;
using quorlex::test::CgiResult;
using quorlex::test::runCgi;

// Ends with a newline, so whatever is appended starts on a line of its own. errorPage and
// kExtraHead both build on it. Constants of one file are initialised in the order they are
// defined, so it has to stay above kExtraHead.
const std::string kDoctype =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n";
// Ends inside the section of the domain "test", so a test adds settings to that domain by
// appending lines. The version has to equal the program's own, or the reader stops with the
// version error before the behaviour under test is reached.
const std::string kConfigHead = "program:quorlex\nversion:1.10\nSTART:test\n";

// Runs the program with just a query string and a configuration; everything else keeps the
// defaults of CgiRequest.
CgiResult request(const std::string& query, const std::string& config)
{
    CgiRequest r;
    r.query = query;
    r.config = config;
    return runCgi(r);
}

// The error page with the settings as they stand when it is written.
std::string errorPage(const std::string& message, const std::string& lang = "", const std::string& charset = "",
                      const std::string& body = "bgcolor=\"\" text=\"#000000\" link=\"\" vlink=\"\"")
{
    // With an empty charset the header drops its charset parameter altogether, while the meta
    // element still prints "charset=" with nothing after it. The message goes in as given, so a
    // caller passes it with its markup already in place.
    return "Content-Type: text/html" + (charset.empty() ? "" : "; charset=" + charset) + "\n\n" + kDoctype + "<html lang=\"" + lang + "\" dir=\"LTR\" >\n<head>\n" +
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\n" +
           "<title>Quorlex configuration ERROR!</title>\n<meta name=\"author\" content=\"Tovarin\"  />\n</head>\n" +
           "<body " + body + " >\n<h1>Quorlex configuration ERROR!</h1>\nMessage: " + message +
           "\n</body></html>";
}

// The colours once the reader has filled in its defaults. The default argument of errorPage holds
// the colours from before that, so which of the two a page shows tells how far the reader came.
const std::string kDefaultBody = "bgcolor=\"#d0d0d0\" text=\"#000000\" link=\"#0000ff\" vlink=\"#000080\"";

// The query names a domain, yet no page is written: the option wins over the request. "-vx" shows
// that an argument beginning with "-v" is enough.
TEST(VersionOption, PrintsTheVersionLineAndNothingElse)
{
    for (const char* argument : {"-v", "-version", "-vx"}) {
        CgiRequest r;
        r.arguments = {argument};
        r.query = "quorlexdomain=test";
        const CgiResult result = runCgi(r);
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, "Quorlex Community version Linux x86_64: 1.10\n") << argument;
    }
}

// The option counts only as the sole argument and with its dash: "-v second" and "v" both fall
// through to the normal request, which has no query here and so ends at the missing domain.
TEST(VersionOption, OtherArgumentsAreIgnored)
{
    const std::vector<std::vector<std::string>> argumentLists = {{"-x"}, {"-v", "second"}, {"v"}};
    for (const auto& arguments : argumentLists) {
        CgiRequest r;
        r.arguments = arguments;
        const CgiResult result = runCgi(r);
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, errorPage("Domain not specified. Error in HTML form.")) << arguments[0];
    }
}

// The configuration is valid, but without a domain none of it shows: language, charset and link
// colours are still empty on the page. The third query has other keys, so it is the missing domain
// that counts and not an empty request.
TEST(Domain, MissingOrEmptyDomainGetsTheErrorPageFromTheStartingValues)
{
    for (const char* query : {"", "quorlexdomain=", "searchfor=x&selectoption=name"}) {
        const CgiResult result = request(query, kConfigHead);
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, errorPage("Domain not specified. Error in HTML form.")) << query;
        EXPECT_IN_ORDER(result.err, {"Domain not specified"});
    }
}

// Getting as far as the "No data entered" page proves that the domain was found, since a missing
// one gives the error page.
TEST(Domain, TheKeyIsFoundInAnyLetterCase)
{
    const CgiResult result = request("QuorlexDomain=test", kConfigHead);
    EXPECT_IN_ORDER(result.out, {"<h1>No data entered of type known by Quorlex</h1>"});
}

// The query string is not set, so the domain can only have come from the body.
TEST(Domain, PostedFormsAreReadLikeQueryStrings)
{
    CgiRequest r;
    r.method = "POST";
    r.body = "quorlexdomain=test";
    r.config = kConfigHead;
    const CgiResult result = runCgi(r);
    EXPECT_IN_ORDER(result.out, {"<h1>No data entered of type known by Quorlex</h1>"});
}

// The last three fields are the settings expected at the moment the reader gives up, which
// errorPage turns into the page.
struct ReaderFailure {
    const char* name;
    std::string config;
    std::string message; // "%s" stands for the configuration path
    std::string lang;
    std::string charset;
    std::string body;
};

// The cases stop the reader at three depths. A wrong program name on the first line leaves the
// starting values. A late version line leaves DE and #111111 applied but no defaults. An undefined
// domain is noticed when the defaults EN and UTF-8 are in place.
TEST(ConfigurationErrors, EachReaderFailureReachesTheErrorPage)
{
    const ReaderFailure cases[] = {
        {"program name", "program:other\nSTART:test\n",
         "ERROR: Error in configuration file %s\n       Looking for program name quorlex.", "", "",
         "bgcolor=\"\" text=\"#000000\" link=\"\" vlink=\"\""},
        {"version, after settings were applied",
         "START:test\nHtmlLang:DE\nLinkColor:#111111\nversion:2.0\n",
         "ERROR: Configuration file version does not match the version of the CGI software.<BR>       Program "
         "Version: 1.10<BR>       Configuration file version: 2.0",
         "DE", "", "bgcolor=\"\" text=\"#000000\" link=\"#111111\" vlink=\"\""},
        {"domain not defined", "program:quorlex\nversion:1.10\nSTART:other\n",
         "ERROR: No domain defined for test in <TT>%s</TT>.", "EN", "UTF-8", kDefaultBody},
    };
    for (const ReaderFailure& c : cases) {
        const CgiResult result = request("quorlexdomain=test", c.config);
        std::string message = c.message;
        // The path is known only after the run, so it is filled in here. The version message has
        // no "%s" and is left as it is.
        if (message.find("%s") != std::string::npos) {
            message.replace(message.find("%s"), 2, result.configPath);
        }
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, errorPage(message, c.lang, c.charset, c.body)) << c.name;
        EXPECT_FALSE(result.err.empty()) << c.name << ": the error log hears of it too";
    }
}

// Only the domain name is escaped; the message's own TT element has to stay markup.
TEST(ConfigurationErrors, TheDomainNameIsEscapedOnTheErrorPage)
{
    const CgiResult result = request("quorlexdomain=%3Cscript%3Ealert(1)%3C/script%3E", kConfigHead);
    EXPECT_IN_ORDER(result.out, {"No domain defined for &lt;script&gt;alert(1)&lt;/script&gt; in <TT>"});
    EXPECT_TRUE(quorlex::test::lacks(result.out, "<script>"));
}

// The log gets two lines, the first with the path and the system's reason; the page shows neither
// of these.
TEST(ConfigurationErrors, AFileThatCannotBeReadIsNamedInTheMessage)
{
    CgiRequest r;
    r.query = "quorlexdomain=test";
    r.configPath = "/nonexistent/quorlex.conf";
    const CgiResult result = runCgi(r);
    EXPECT_EQ(result.out, errorPage("File SYS_CONFIG_FILE could not be opened"));
    EXPECT_EQ(result.err, "quorlex: cannot read the configuration file /nonexistent/quorlex.conf: No such file or "
                          "directory\nquorlex: File SYS_CONFIG_FILE could not be opened\n");
}

// On Linux a directory can be opened for reading and fails only when it is read, so a check of the
// open alone would not catch this case.
TEST(ConfigurationErrors, APathThatNamesADirectoryIsAFileThatCannotBeRead)
{
    // mkdtemp writes the name it made over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quorlex-conf-dir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    CgiRequest r;
    r.query = "quorlexdomain=test";
    r.configPath = pattern;
    const CgiResult result = runCgi(r);
    rmdir(pattern);
    EXPECT_TRUE(result.exitedWith(0)) << result;
    EXPECT_EQ(result.out, errorPage("File SYS_CONFIG_FILE could not be opened"));
    EXPECT_EQ(result.err, "quorlex: cannot read the configuration file " + std::string(pattern) +
                              ": Is a directory\nquorlex: File SYS_CONFIG_FILE could not be opened\n");
}

// The version line stands last on purpose: PageType has to be applied before the reader fails, or
// the page would come out as HTML. The line breaks of the message are newlines here instead of BR
// elements, and an unknown type such as "Fancy" falls back to plain text.
TEST(ConfigurationErrors, NonHtmlPageTypesStillShowTheMessage)
{
    const CgiResult wml = request("quorlexdomain=test", "START:test\nPageType:WmlMinimal\nversion:9\n");
    EXPECT_IN_ORDER(wml.out, {"Content-Type: text/vnd.wap.wml\n\n", "<?xml version=\"1.0\"?>\n", "<wml>\n",
                              "<card id=\"error\" title=\"Quorlex configuration ERROR!\" newcontext=\"true\">\n",
                              "<p>Message: ERROR: Configuration file version does not match",
                              "\n       Configuration file version: 9</p>\n", "</card>\n</wml>\n"});
    const CgiResult plain = request("quorlexdomain=test", "START:test\nPageType:Fancy\nversion:9\n");
    EXPECT_IN_ORDER(plain.out, {"Content-Type: text/plain\n\n", "Quorlex configuration ERROR!\n",
                                "Message: ERROR: Configuration file version does not match"});
}

// The start of both HTML page types, not of HtmlExtra alone, with the default language and
// charset.
const std::string kExtraHead =
    "Content-Type: text/html; charset=UTF-8\n\n" + kDoctype +
    "<html lang=\"EN\" dir=\"LTR\" >\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=UTF-8\">\n";
const std::string kAuthorAndBody =
    "<meta name=\"author\" content=\"Quorlex LDAP cgi interface - Tovarin\"  />\n</head>\n<body " + kDefaultBody +
    " >\n";
// Also the sign, in the dispatch test below, that no action ran.
const std::string kNoData = "<h1>No data entered of type known by Quorlex</h1>\n";

// The page is the complete output, headers included, because it is compared for equality.
struct FrameCase {
    const char* pageType;
    std::string page;
};

// "htmlextra" shows that page types are compared with regard to case; it gets the same plain text
// as an empty type. The WML deck offers a search form in place of the "No data entered" line.
TEST(PageFrame, ThePageForARequestWithoutAnActionKey)
{
    const FrameCase cases[] = {
        {"HtmlExtra",
         kExtraHead + "<title>QUORLEX: modify database entry.</title>\n" + kAuthorAndBody +
             "<h1>Quorlex \"Community\" version from Tovarin</h1><p>\n"
             "For more information see the <a href=\"https://quorlex.org/\">Quorlex home page</a> [<a "
             "href=\"https://quorlex.org/license.html\">license</a>]</p><hr /><p>" +
             kNoData + "</body></html>"},
        {"HtmlMinimal", kExtraHead + "<title>QUORLEX</title>\n" + kAuthorAndBody +
                            "Quorlex \"Community\" version from Tovarin<p>\n" + kNoData + "</body></html>"},
        {"WmlMinimal",
         "Content-Type: text/vnd.wap.wml; charset=UTF-8\n\n<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML "
         "1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n<wml>\n<card id=\"search\" title=\"Database search.\" newcontext=\"true\">\n"
         "<p>Quorlex \"Community\" from Tovarin</p>\n<p><b>QUORLEX: Database search</b></p>\n<p>Search for:<br/>\n"
         "<input name=\"searchfor\" type=\"text\"/>\n<do type=\"accept\" label=\"Search\">\n"
         "<go method=\"post\" href=\"/cgi-bin/quorlex.cgi\">\n<postfield name=\"quorlexdomain\" value=\"test\"/>\n"
         "<postfield name=\"searchfor\" value=\"$(searchfor)\"/>\n</go>\n</do>\n</p>\n</card>\n</wml>\n"},
        {"htmlextra",
         "Content-Type: text/plain\n\nNo PageType specified in Quorlex configuration file!\n" + kNoData},
        {"", "Content-Type: text/plain\n\nNo PageType specified in Quorlex configuration file!\n" + kNoData},
    };
    for (const FrameCase& c : cases) {
        const CgiResult result = request("quorlexdomain=test", kConfigHead + "PageType:" + c.pageType + "\n");
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, c.page) << "PageType " << c.pageType;
    }
}

// Without a PageType line the HtmlExtra frame is used, unlike an empty value, which gives plain
// text. The value of OrgName runs past its own colon, and the title shows that colon as a dot:
// "Acme:Labs" becomes "Acme.Labs". The background is not set and keeps its default.
TEST(PageFrame, SettingsOfTheDomainShapeThePreamble)
{
    const CgiResult result = request(
        "quorlexdomain=test",
        kConfigHead + "OrgName:Acme:Labs\nHtmlLang:DE\nHtmlCharset:ISO-8859-1\nTextColor:#111\nLinkColor:#222\n"
                      "VLinkColor:#333\n");
    EXPECT_IN_ORDER(result.out, {"<html lang=\"DE\" dir=\"LTR\" >", "charset=ISO-8859-1\">",
                                 "<title>Acme.Labs: modify database entry.</title>",
                                 "<body bgcolor=\"#d0d0d0\" text=\"#111\" link=\"#222\" vlink=\"#333\" >"});
}

// VcardVersion:9 makes the configuration fail, but late enough for the default UTF-8 to be in the
// header, whereas a version mismatch leaves the charset out.
TEST(PageFrame, TheHeaderNamesTheCharsetOfEveryPageType)
{
    const std::pair<const char*, const char*> types[] = {
        {"HtmlExtra", "text/html"}, {"HtmlMinimal", "text/html"}, {"WmlMinimal", "text/vnd.wap.wml"}};
    for (const auto& [pageType, mediaType] : types) {
        const std::string section = kConfigHead + "PageType:" + pageType + "\n";
        EXPECT_EQ(std::string("Content-Type: ") + mediaType + "; charset=ISO-8859-15",
                  request("quorlexdomain=test", section + "HtmlCharset:ISO-8859-15\n").headers())
            << pageType;
        // The error page of a domain names the charset too.
        EXPECT_EQ(std::string("Content-Type: ") + mediaType + "; charset=UTF-8",
                  request("quorlexdomain=test", section + "VcardVersion:9\n").headers())
            << pageType;
    }
}

// An action needs a value for its key: selectoption without searchfor, and info and vcard left
// empty, end on the same page as a key the program does not know.
TEST(Dispatch, KeysWithoutValuesOrUnknownKeysRunNoAction)
{
    for (const char* query : {"quorlexdomain=test&selectoption=name", "quorlexdomain=test&info=&vcard=",
                              "quorlexdomain=test&unknown=1"}) {
        const CgiResult result = request(query, kConfigHead);
        EXPECT_IN_ORDER(result.out, {kNoData}) << query;
    }
}

} // namespace
