// The Html5 page type against the test directory: the document's
// structure, the result list in the collation of HtmlLang and its pages,
// the information page's links, escaping, and the status of every page
// that cannot show what was asked for.

#include <string>
#include <vector>

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "Peer.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

using Keys = std::vector<std::string>;

// Four people whose surnames order differently in Swedish and English.
Config html5Config(const std::string& language = "en")
{
    Config config;
    // The filter names four surnames in UTF-8, so a surname search for "*" gives exactly these
    // four entries. The tests can then fix counts, page limits and order whatever else the
    // directory holds.
    config.setting("PageType:Html5")
        .setting("HtmlLang:" + language)
        .setting("SortResultsBy:sn")
        .setting("UrlReturnLink:index.html")
        .setting("AddFilter:|(sn=\xC3\x85ngstr\xC3\xB6m)(sn=Wonder)(sn=Lopez)(sn=M\xC3\xBCller)");
    return config;
}

using KeyList = std::vector<std::pair<std::string, std::string>>;

// Joins the pairs in the order given and appends the test domain last, so callers leave
// quorlexdomain out. Keys and values go through formEncode, which lets a test pass markup, control
// characters or a NUL as they are.
CgiResult html5Get(const KeyList& keys, const std::string& config)
{
    KeyList all(keys);
    all.emplace_back("quorlexdomain", Config::domain);
    std::string query;
    for (const auto& [key, value] : all) {
        query += (query.empty() ? "" : "&") + formEncode(key) + "=" + formEncode(value);
    }
    return get(query, config);
}

// A CGI response without a Status header means 200 to the web server, so a missing header is
// reported as "200".
std::string statusOf(const CgiResult& result)
{
    const std::string headers = result.headers();
    const std::size_t at = headers.find("Status: ");
    // "Status: " is 8 characters long, so the three taken from at + 8 are the digits: "Status: 404
    // Not Found" gives "404".
    return at == std::string::npos ? "200" : headers.substr(at + 8, 3);
}

TEST(Html5Pages, DocumentStructure)
{
    const CgiResult result = html5Get({{"selectoption", "surname"}, {"searchfor", "*"}}, html5Config());
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_IN_ORDER(result.headers(), {"Content-Type: text/html; charset=UTF-8\nContent-Security-Policy: "});
    const std::string page = result.body();
    // Neighbouring literals without a comma join into one fragment that must match without a gap;
    // a comma marks a place where other markup may stand. Changing the markup inside a fragment,
    // even a line break, needs the same change here.
    EXPECT_IN_ORDER(page, {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                           "<title>Search results \u2013 QUORLEX</title>\n<style>",
                           "</head>\n<body>\n", "<header class=\"site-header\">",
                           "<nav aria-label=\"Directory search\">",
                           "<form class=\"search-form\" role=\"search\" method=\"get\" action=\"/cgi-bin/quorlex.cgi\">",
                           "<label for=\"search-option\">Search by</label><select id=\"search-option\" "
                           "name=\"selectoption\"><option value=\"name\">name</option><option value=\"surname\" "
                           "selected>surname</option>",
                           "<label for=\"search-text\">Search for</label><input type=\"search\" id=\"search-text\" "
                           "name=\"searchfor\" value=\"*\" required>",
                           "</header>\n<main id=\"content\">\n<h1>Search results</h1>\n",
                           "<table class=\"results\">\n<thead><tr><th scope=\"col\">Name</th>"
                           "<th scope=\"col\">Given name</th><th scope=\"col\">E-mail</th>",
                           "<tbody>\n<tr><th scope=\"row\"><a href=", "</main>\n<footer", "</html>\n"});
    EXPECT_EQ(occurrences(page, "<h1"), 1u);
    for (const char* presentational : {" bgcolor=", " border=", " cellpadding=", " cellspacing=", "<font", " align=",
                                       "<center", " size=\"-1\""}) {
        EXPECT_TRUE(lacks(page, presentational));
    }
    // Every input but the hidden domain has its label.
    EXPECT_EQ(occurrences(page, "<input"), 2u);
    // One label belongs to the select and one to the text input. The two counts agree only because
    // the select, which is no input element, makes up for the unlabelled hidden domain.
    EXPECT_EQ(occurrences(page, "<label for="), 2u);
}

// The texts of the page's elements of one kind, "<style>...</style>".
std::vector<std::string> elementTexts(const std::string& page, const std::string& name)
{
    // Only a tag without attributes matches, since the opening text ends right after the name. A
    // script element with a src attribute is therefore left out, as its file is allowed by 'self'
    // and not by a hash.
    std::vector<std::string> texts;
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        // The text is taken with all its white space, because the hash covers exactly these bytes.
        // Were the closing tag missing, find would give npos and substr would take everything to
        // the end of the page.
        texts.push_back(page.substr(start, page.find(close, start) - start));
    }
    return texts;
}

// Gives one hash source per text, each with a space in front, so the list can follow 'self' or
// script-src directly. Without texts it is empty and adds nothing to the directive.
std::string hashSources(const std::vector<std::string>& texts)
{
    std::string list;
    for (const std::string& text : texts) {
        unsigned char digest[32] = {};
        gnutls_hash_fast(GNUTLS_DIG_SHA256, text.data(), text.size(), digest);
        const gnutls_datum_t bytes{digest, sizeof digest};
        // GnuTLS allocates the encoded text, so it is copied into the list by its explicit size
        // before gnutls_free releases it.
        gnutls_datum_t encoded{nullptr, 0};
        EXPECT_EQ(GNUTLS_E_SUCCESS, gnutls_base64_encode2(&bytes, &encoded));
        list += " 'sha256-" + std::string(reinterpret_cast<const char*>(encoded.data), encoded.size) + "'";
        gnutls_free(encoded.data);
    }
    return list;
}

// Every page carries the policy that allows exactly its own inline style
// and script elements, its own script files, and nothing of another origin, and the headers
// against framing, sniffing and leaking the address; so does the vCard
// download, which has neither.
TEST(Html5Pages, EveryPageCarriesTheSecurityHeaders)
{
    // These settings concern styles. The expected hashes are computed from the style elements
    // found in the page, so no hash has to be kept here when a setting or the stylesheet changes.
    Config ownSheet = html5Config();
    ownSheet.setting("StyleSheetUrl:/styles/site.css").setting("LinkColor:#0000aa");
    Config unreachable = html5Config();
    unreachable.setting("LdapPort:1");
    const std::pair<KeyList, Config> requests[] = {
        {{{"selectoption", "surname"}, {"searchfor", "*"}}, html5Config()},
        {{{"info", "Nobody Here"}}, html5Config()},
        {{{"createupdateform", "John Smith"}}, html5Config()},
        {{{"vcard", "John Smith"}}, html5Config()},
        {{{"selectoption", "surname"}, {"searchfor", "*"}}, ownSheet},
        {{{"selectoption", "surname"}, {"searchfor", "*"}}, unreachable},
    };
    for (const auto& [fields, config] : requests) {
        SCOPED_TRACE(fields.front().first + " " + config.text());
        const CgiResult result = html5Get(fields, config.text());
        ASSERT_EQ(result.exitStatus, 0);
        const std::string page = result.body();
        const std::vector<std::string> scripts = elementTexts(page, "script");
        // A script file of the program's own (the modify form's) adds 'self'.
        const bool ownScript = page.find("<script src=") != std::string::npos;
        // No script at all gives 'none'; a script file gives 'self', followed by the hashes of any
        // inline scripts; inline scripts alone give just their hashes. The vCard holds no
        // elements, so it is expected to have 'none' here and a bare 'self' for style-src.
        const std::string scriptSources =
            scripts.empty() && !ownScript ? " 'none'" : (ownScript ? " 'self'" : "") + hashSources(scripts);
        // The policy and the three headers after it form one fragment, so nothing may come between
        // them or be added to a directive. The line feed in front ties the policy to the start of
        // a line, and the one appended to the headers lets the fragment match at the very end of
        // the block.
        EXPECT_IN_ORDER(result.headers() + "\n",
                        {"\nContent-Security-Policy: default-src 'none'; style-src 'self'" +
                             hashSources(elementTexts(page, "style")) + "; script-src" + scriptSources +
                             "; img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; base-uri 'none'\n"
                             "X-Content-Type-Options: nosniff\nReferrer-Policy: same-origin\nX-Frame-Options: DENY\n"});
    }
}

// English sorts Å with A, so Ångström comes first; Swedish has it as a letter after Z, so the same
// person comes last. The other three keep their order: Lopez, Müller, Wonder.
TEST(Html5Pages, ResultsFollowTheCollationOfTheLanguage)
{
    const struct {
        const char* language;
        Keys keys;
    } cases[] = {
        {"en", {"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Lopez, Maria", "J\xC3\xBCrgen M\xC3\xBCller", "alice Wonder"}},
        {"sv", {"Lopez, Maria", "J\xC3\xBCrgen M\xC3\xBCller", "alice Wonder", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"}},
    };
    for (const auto& c : cases) {
        const CgiResult result = html5Get({{"selectoption", "surname"}, {"searchfor", "*"}}, html5Config(c.language));
        EXPECT_EQ(listedKeys(result.body()), c.keys) << c.language;
        // The summary is the same English sentence in both cases: HtmlLang:sv changes the order of
        // the list, not this wording.
        EXPECT_IN_ORDER(result.body(), {"<p class=\"summary\">4 entries match &#8220;*&#8221; in surname.</p>"});
    }
}

TEST(Html5Pages, ResultPagesWithPreviousAndNextLinks)
{
    Config config = html5Config();
    // Four entries at three to a page make two pages: entries 1 to 3, then entry 4 alone, whose
    // range is written "4 to 4".
    config.setting("ResultPageSize:3");
    const CgiResult first = html5Get({{"selectoption", "surname"}, {"searchfor", "*"}}, config);
    EXPECT_EQ(listedKeys(first.body()), (Keys{"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Lopez, Maria", "J\xC3\xBCrgen M\xC3\xBCller"}));
    // The link repeats the whole search and the domain next to the new page number, because the
    // next request has nothing else to go by.
    EXPECT_IN_ORDER(first.body(), {"4 entries match &#8220;*&#8221; in surname. Showing 1 to 3.",
                                   "<nav class=\"pager\" aria-label=\"Result pages\"><span>Page 1 of 2</span>"
                                   "<a rel=\"next\" href=\"/cgi-bin/quorlex.cgi?searchfor=*&amp;selectoption=surname"
                                   "&amp;page=2&amp;quorlexdomain=test\">Next page</a></nav>"});
    EXPECT_TRUE(lacks(first.body(), "rel=\"prev\""));

    const CgiResult second = html5Get({{"selectoption", "surname"}, {"searchfor", "*"}, {"page", "2"}}, config);
    EXPECT_EQ(listedKeys(second.body()), (Keys{"alice Wonder"}));
    EXPECT_IN_ORDER(second.body(), {"Showing 4 to 4.", "<a rel=\"prev\" href=\"/cgi-bin/quorlex.cgi?searchfor=*"
                                                       "&amp;selectoption=surname&amp;page=1&amp;quorlexdomain=test\">"
                                                       "Previous page</a><span>Page 2 of 2</span></nav>"});
    EXPECT_TRUE(lacks(second.body(), "rel=\"next\""));
}

TEST(Html5Pages, TheDomainAloneIsItsSearchPage)
{
    // Only the domain is sent, and the answer is the search form with status 200. A selectoption
    // without searchfor is different: the status test below expects 400 for it.
    const CgiResult result = get("quorlexdomain=test", html5Config());
    EXPECT_EQ(statusOf(result), "200");
    EXPECT_IN_ORDER(result.body(), {"<form class=\"search-form\"", "<main id=\"content\">\n<h1>Search the directory</h1>"});
}

TEST(Html5Pages, StatusOfPagesThatCannotShowWhatWasAskedFor)
{
    Config unreachable = html5Config();
    unreachable.setting("LdapPort:1");
    // 404 stands for a well-formed request whose target does not exist, 400 for a request that
    // makes no sense, and 502 for a directory that cannot be reached. So page 9 of four entries
    // gives 404, while 0 and "2x" are no page numbers and give 400.
    const struct {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string config;
        std::string status;
        std::string heading;
    } cases[] = {
        {{{"info", "Nobody Here"}}, html5Config(), "404", "No such entry"},
        {{{"vcard", "Nobody Here"}}, html5Config(), "404", "No such entry"},
        {{{"selectoption", "surname"}, {"searchfor", "*"}, {"page", "9"}}, html5Config(), "404",
         "No such result page"},
        {{{"selectoption", "surname"}, {"searchfor", "*"}, {"page", "0"}}, html5Config(), "400",
         "No such result page"},
        {{{"selectoption", "surname"}, {"searchfor", "*"}, {"page", "2x"}}, html5Config(), "400",
         "No such result page"},
        {{{"selectoption", "shoe size"}, {"searchfor", "42"}}, html5Config(), "400", "Choose what to search by"},
        {{{"selectoption", "surname"}}, html5Config(), "400", "Nothing to do"},
        {{{"selectoption", "surname"}, {"searchfor", "Smith"}}, unreachable, "502",
         "The directory cannot be reached"},
        {{{"info", "John Smith"}}, unreachable, "502", "The directory cannot be reached"},
        {{{"vcard", "John Smith"}}, unreachable, "502", "The directory cannot be reached"},
    };
    for (const auto& c : cases) {
        std::string query;
        for (const auto& [key, value] : c.keys) {
            query += formEncode(key) + "=" + formEncode(value) + "&";
        }
        const CgiResult result = get(query + "quorlexdomain=test", c.config);
        const std::string where = query + " " + c.status;
        EXPECT_EQ(result.exitStatus, 0) << where;
        EXPECT_EQ(statusOf(result), c.status) << where;
        // Each case, the vCard requests included, has to end in an HTML page with a heading, an
        // alert and a way back. The link's target comes from UrlReturnLink:index.html, with a
        // slash put in front.
        EXPECT_IN_ORDER(result.body(), {"<h1>" + c.heading + "</h1>", "<div class=\"message failure\" role=\"alert\">",
                                        "<a href=\"/index.html\">Back to the start page</a>"})
            << where;
    }
}

TEST(Html5Pages, RequestAndDirectoryValuesAreEscaped)
{
    // The text holds the five characters that have a meaning in HTML. They must come back as
    // entities both in the quoted value of the input and in the summary.
    const CgiResult search = html5Get({{"selectoption", "surname"}, {"searchfor", "<b>\"x'&"}}, html5Config());
    EXPECT_IN_ORDER(search.body(), {"value=\"&lt;b&gt;&quot;x&#39;&amp;\" required>",
                                    "No entry matches &#8220;&lt;b&gt;&quot;x&#39;&amp;&#8221; in surname."});
    EXPECT_TRUE(lacks(search.body(), "<b>\""));

    const CgiResult unknown = html5Get({{"selectoption", "<i>"}, {"searchfor", "x"}}, html5Config());
    EXPECT_IN_ORDER(unknown.body(), {"&#8220;&lt;i&gt;&#8221; is not one of this directory's search fields."});

    // Sean O'Hara's description holds markup; his name an apostrophe.
    Config config;
    // Starts from a plain Config because the filter of html5Config names four surnames, and O'Hara
    // is not one of them.
    config.setting("PageType:Html5");
    const CgiResult info = html5Get({{"info", "Sean O'Hara"}}, config);
    EXPECT_EQ(statusOf(info), "200");
    EXPECT_IN_ORDER(info.body(), {"<h1>O&#39;Hara</h1>", "<dl class=\"entry\">",
                                  "<dt>Name</dt><dd>Sean O&#39;Hara</dd>"});
    EXPECT_TRUE(lacks(info.body(), "<script"));
}

} // namespace
} // namespace quorlex::test

namespace quorlex::test {
namespace {

// True when the text is UTF-8 throughout and holds no control character
// but tab, line feed and carriage return: what the HTML checker accepts.
bool fitForHtmlParser(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: up to 7F one byte, C2 to DF two, E0 to EF three, F0 to
        // F4 four. Length 0 marks a byte that cannot begin a character: the continuation bytes 80
        // to BF, then C0, C1 and everything from F5 up.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        // The length test has to come before the look at text[i + 1], or a lead byte at the end of
        // the text would cause a read past it. The last part refuses U+0080 to U+009F: C2 85
        // fails, while C2 A0, the no-break space, passes.
        if (length == 0 || i + length > text.size() || (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') ||
            lead == 0x7F || (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // A continuation byte has the top bits 10: 0xBC & 0xC0 is 0x80 and passes, while the
            // letter 0x41 gives 0x40 and fails.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The checker refuses NUL, control characters and bytes that are not UTF-8;
// a browser shows U+FFFD for them, and so does the page.
TEST(Html5Pages, ControlCharactersAndBytesThatAreNotUtf8BecomeReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    // The literal is cut after the hexadecimal escapes because a following b, c, e or f would be
    // read as another digit. The length of 12 keeps the NUL and what comes after it, which a plain
    // literal would lose.
    const CgiResult search =
        html5Get({{"selectoption", "surname"}, {"searchfor", std::string("a\x01" "b\xFF" "c\0d\x1B" "e\xC2\x85" "f", 12)}},
                 html5Config());
    // Five replacements stand for six bytes: C2 85 is one control character in UTF-8, so the pair
    // becomes a single U+FFFD.
    const std::string shown = "a" + replacement + "b" + replacement + "c" + replacement + "d" + replacement + "e" +
                              replacement + "f";
    EXPECT_IN_ORDER(search.body(), {"value=\"" + shown + "\" required>", "No entry matches &#8220;" + shown + "&#8221;"});
    EXPECT_TRUE(fitForHtmlParser(search.body()));

    // A DN with a control character: shown with U+FFFD, posted with the
    // character as a hexadecimal escape, which names the same entry.
    const std::string name = uniqueName("Ctl");
    // substr(3) drops the prefix "Ctl", so that the control character can stand between it and the
    // unique rest of the name.
    const ScratchEntry person = ScratchEntry::person("Ctl\x01" + name.substr(3));
    ASSERT_TRUE(person.added());
    Config config;
    config.setting("PageType:Html5").setting("DeleteEntry:T");
    const CgiResult confirmation = html5Get({{"createdeleteform", person.dn()}}, config.text());
    EXPECT_EQ(statusOf(confirmation), "200");
    // The shown and the posted DN share this end, so they can differ only in how the one control
    // character is written.
    const std::string rest = name.substr(3) + ",ou=People,dc=example,dc=org";
    EXPECT_IN_ORDER(confirmation.body(), {"<h1>Delete Ctl" + replacement + name.substr(3) + "?</h1>",
                                          "Its name in the directory: cn=Ctl" + replacement + rest,
                                          "name=\"delentry\" value=\"cn=Ctl\\01" + rest + "\""});
    EXPECT_TRUE(fitForHtmlParser(confirmation.body()));
}

TEST(Html5Pages, AConfigurationThatCannotBeReadGivesItsOwnPage)
{
    Config config;
    // The added line asks for another version than the program's 1.10, which makes the reading of
    // the configuration fail. The exit status stays 0 all the same, as the response itself tells
    // of the failure.
    config.setting("PageType:Html5").append("version:9.99\n");
    const CgiResult result = get("info=John+Smith&quorlexdomain=test", config);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_IN_ORDER(result.headers(), {"Status: 500 Internal Server Error\nContent-Type: text/html; charset=UTF-8"});
    EXPECT_IN_ORDER(result.body(), {"<!DOCTYPE html>", "<h1>Configuration error</h1>",
                                    "Configuration file version does not match the version of the CGI software.\n"
                                    "       Program Version: 1.10"});
    EXPECT_TRUE(lacks(result.body(), "<BR>"));
}

TEST(Html5Pages, TheInformationPageLinksEveryValueAndEveryAction)
{
    Config config;
    config.setting("PageType:Html5")
        .setting("DeleteEntry:T")
        .setting("WtaiAttribute:telephoneNumber:T:T:T")
        .setting("UrlAttribute:labeledURI:F::Home page")
        .setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street");
    const CgiResult result = html5Get({{"info", "John Smith"}}, config);
    EXPECT_EQ(statusOf(result), "200");
    // The telephone link keeps only the plus and the digits of the shown number. vCard and Modify
    // name the entry by its key, while Delete carries the full DN, encoded for the query. The map
    // link is checked only up to its host, so the address in it is left open.
    EXPECT_IN_ORDER(result.body(),
                    {"<h1>Smith</h1>", "<dl class=\"entry\">\n", "<dt>Name</dt><dd>John Smith</dd>\n",
                     "<dt>E-mail</dt><dd><a href=\"mailto:john.smith@example.org\">john.smith@example.org</a></dd>\n",
                     "<dt>Telephone</dt><dd><a href=\"tel:+15551234567\">+1 (555) 123-4567</a></dd>\n",
                     "<dt>Street</dt><dd>12 Main St, Apt 4</dd>\n", "</dl>\n",
                     "<ul class=\"actions\"><li><a href=\"/cgi-bin/quorlex.cgi?vcard=John+Smith&amp;quorlexdomain=test\">"
                     "vCard</a></li><li><a href=\"/cgi-bin/quorlex.cgi?createupdateform=John+Smith&amp;quorlexdomain="
                     "test\">Modify</a></li><li><a class=\"danger\" href=\"/cgi-bin/quorlex.cgi?createdeleteform="
                     "cn%3DJohn+Smith%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg&amp;quorlexdomain=test\">Delete</a></li>"
                     "<li><a href=\"http://maps.google.com/",
                     "\">Map</a></li></ul>"});
    // No WAP links on these pages.
    EXPECT_TRUE(lacks(result.body(), "wtai:"));
}

// The directory's size limit (cn=limited gets three entries): the notice,
// then what came back, counted as such.
TEST(Html5Pages, SizeLimitNoticeThenWhatCameBack)
{
    Config config;
    config.setting("PageType:Html5").setting("ReadPassword:T");
    // The limit belongs to the identity that searches, so the search has to bind as cn=limited. No
    // AddFilter is set, which leaves enough matches for "a" to exceed three.
    config.setting("ReadBindDn:cn=limited,dc=example,dc=org").setting("ReadBindPw:limitedpw");
    const CgiResult result = html5Get({{"selectoption", "name"}, {"searchfor", "a"}}, config);
    EXPECT_EQ(statusOf(result), "200");
    // Notice and summary are in one string, so the notice must stand directly between the heading
    // and the count.
    EXPECT_IN_ORDER(result.body(), {"<h1>Search results</h1>\n<p class=\"notice\" role=\"status\">The directory's size "
                                    "limit was reached: not every matching entry is shown. Please try a more specific "
                                    "search.</p>\n<p class=\"summary\">3 entries match"});
    EXPECT_EQ(listedKeys(result.body()).size(), 3u);
}

// A server that accepts and never answers: the bounded wait ends in the
// page of an unreachable directory, for a search and for a change.
TEST(Html5Pages, ADirectoryThatNeverAnswersGives502)
{
    Peer silent(Peer::Behaviour::Silent);
    Config config = html5Config();
    // The connection opens and then stays silent, so the test relies on LdapTimeout to end each
    // wait. The peer has to live until both requests are done.
    config.setting("LdapPort:" + std::to_string(silent.port())).setting("LdapTimeout:1");
    const CgiResult search = html5Get({{"selectoption", "surname"}, {"searchfor", "Smith"}}, config);
    EXPECT_EQ(search.exitStatus, 0);
    EXPECT_EQ(statusOf(search), "502");
    EXPECT_IN_ORDER(search.body(), {"<h1>The directory cannot be reached</h1>"});
    // DeleteEntry is switched on only now, after the search. The Config still carries the silent
    // port and the timeout, so the deletion meets the same peer.
    const CgiResult deletion = post(form({{"quorlexdomain", "test"}, {"delentry", "cn=John Smith,ou=People,dc=example,dc=org"},
                                          {"deletepassword", "adminpw"}}),
                                    config.setting("DeleteEntry:T"));
    EXPECT_EQ(statusOf(deletion), "502");
    EXPECT_IN_ORDER(deletion.body(), {"<h1>The directory cannot be reached</h1>"});
}

} // namespace
} // namespace quorlex::test
