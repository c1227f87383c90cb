// WML decks built from hostile directory values, request values and domain
// names: every one must parse as XML (CgiRun reads each deck with xmllint),
// "$" must reach the phone as "$$", and what XML cannot carry is left out
// (directory values holding control characters are never displayable; from
// requests they come in the second test).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Clients.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

Config deckConfig()
{
    Config config;
    config.setting("PageType:WmlMinimal")
        .setting("DeleteEntry:T")
        .setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street")
        .setting("WtaiAttribute:telephoneNumber:T:T:T")
        .setting("ImgAttribute:labeledURI:T:img.example.org/:")
        .setting("InfoDisplayNumberOfConcatenationAttributes:2");
    return config;
}

TEST(WmlDecks, DirectoryValuesAreWrittenForXmlAndWml)
{
    const std::string cn = uniqueName("Deck $1 <&>");
    const ScratchEntry person = ScratchEntry::person(
        cn, {{"givenName", "Zoë $HOME"},
             {"description", "costs $5 & <more> end"},
             {"title", "control \x01\x1b\x7f bytes"}, // never displayable: nowhere
             {"telephoneNumber", "+1 555 0501"},
             {"mail", "a$b@example.org"},
             {"labeledURI", "photo$1.jpg"},
             {"l", "Ort $"},
             {"postalCode", "1 $"},
             {"jpegPhoto", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11)}});
    ASSERT_TRUE(person.added());
    const std::vector<std::string> decks = {
        search("name", cn, deckConfig()).body(),
        get(form({{"quorlexdomain", Config::domain}, {"info", cn}}), deckConfig()).body(),
        get(form({{"quorlexdomain", Config::domain}, {"createupdateform", cn}}), deckConfig()).body(),
        get(form({{"quorlexdomain", Config::domain}, {"createdeleteform", person.dn()}}), deckConfig()).body(),
    };
    // A field whose attribute name no directory would take still gives a
    // card that parses (CgiRun checks it).
    const CgiResult odd = get(form({{"quorlexdomain", Config::domain}, {"createupdateform", cn}}),
                              Config(deckConfig()).field("field:o$d&\"<:F:F:Odd:odd:T:T:T:20:0::F"));
    EXPECT_IN_ORDER(odd.body(), {"<postfield name=\"o$$d&amp;&quot;&lt;\" value=\"$(q"});
    for (const std::string& deck : decks) {
        SCOPED_TRACE(deck);
        EXPECT_IN_ORDER(deck, {"<wml>", "Deck $$1 ", "</wml>"});
        EXPECT_TRUE(lacks(deck, "\x01"));
        EXPECT_TRUE(lacks(deck, "\x1b"));
        EXPECT_TRUE(lacks(deck, "\x7f"));
    }
    // The result row: values, image, mail, telephony and map links.
    EXPECT_IN_ORDER(decks[0], {"Zoë $$HOME", "<p><a href=\"mailto:a$$b@example.org\">a$$b@example.org</a></p>",
                               "<p>+1 555 0501 [<a href=\"wtai://wp/mc;+15550501\">Dial</a>] "
                               "[<a href=\"wtai://wp/ap;+15550501;Zo%C3%AB%20%24HOME%20a%24b@example.org\">Add</a>]</p>",
                               "q=Ort+%24%201+%24\">Map</a>"});
    // The information page: the photo closes itself, with the alt text WML
    // asks for; the binary value is left out.
    EXPECT_IN_ORDER(decks[1], {"<img src=\"http://img.example.org/photo$$1.jpg\" alt=\"\"/>",
                               "costs $$5 &amp; &lt;more&gt; end<br/>"});
    EXPECT_TRUE(lacks(decks[1], "JFIF"));
    // The modify card's values.
    EXPECT_IN_ORDER(decks[2], {"value=\"Zoë $$HOME\"/>", "value=\"costs $$5 &amp; &lt;more&gt; end\"/>"});
}

TEST(WmlDecks, HostileRequestValuesAndDomainNamesGiveWellFormedDecks)
{
    const std::string hostile[] = {"$", "$(x)", "<&>\"'", std::string("\x01\x1b\x7f", 3), "\xff\xfe", "\xc3",
                                   "\xed\xa0\x80", "\xc0\xaf", "é$\x02"};
    for (const std::string& value : hostile) {
        SCOPED_TRACE(::testing::PrintToString(value));
        const std::vector<std::vector<std::pair<std::string, std::string>>> requests = {
            {{"selectoption", "name"}, {"searchfor", value}},
            {{"info", value}},
            {{"createupdateform", value}},
            {{"createdeleteform", value}},
            {{"delentry", value}, {"deletepassword", "wrong"}},
            {{"entrydn", value}, {"ldapcn", value}, {"sn", value}, {"updatepassword", "wrong"}},
            {{"adddn", value}, {"addpassword", "wrong"}},
            {{"unknown", value}},
        };
        // The domain's own name, as a configuration may spell it.
        std::string named = deckConfig().text();
        named.replace(named.find("START:test"), 10, "START:w" + value);
        for (const auto& [domain, config] : {std::pair<std::string, std::string>{Config::domain, deckConfig()},
                                             std::pair<std::string, std::string>{"w" + value, named}}) {
            for (const auto& fields : requests) {
                std::string body = "quorlexdomain=" + formEncode(domain);
                for (const auto& [key, text] : fields) {
                    body += "&" + formEncode(key) + "=" + formEncode(text);
                }
                const CgiResult result = post(body, config);
                ASSERT_TRUE(result.exitedWith(0)) << result;
                EXPECT_IN_ORDER(result.headers(), {"Content-Type: text/vnd.wap.wml; charset=UTF-8"}) << body;
            }
        }
    }
}

// Every deck type, each checked against WML 1.3's content model (CgiRun
// validates every deck), with the texts of the classic pages in their order.
TEST(WmlDecks, EveryDeckTypeIsValidWml13WithItsTexts)
{
    const std::string cn = uniqueName("Deck Type");
    const ScratchEntry person = ScratchEntry::person(cn, {{"sn", "Typed"}});
    ASSERT_TRUE(person.added());
    const Config config = Config(deckConfig()).setting("UpdateModify:T");
    const auto deck = [&](const std::vector<std::pair<std::string, std::string>>& fields, const Config& c) {
        std::string body = "quorlexdomain=" + formEncode(Config::domain);
        for (const auto& [key, text] : fields) {
            body += "&" + formEncode(key) + "=" + formEncode(text);
        }
        const CgiResult result = post(body, c);
        EXPECT_TRUE(validWmlDeck(result.body()));
        return result.body();
    };
    // The domain's own address: a search card with the domain's options.
    EXPECT_IN_ORDER(deck({}, config), {"<card id=\"search\"", "<p><b>QUORLEX: Database search</b></p>",
                                       "<select name=\"selectoption\">", "<option value=\"name\">Name</option>",
                                       "<input name=\"searchfor\" type=\"text\"/>", "<do type=\"accept\"",
                                       "<go method=\"post\" href=\"/cgi-bin/quorlex.cgi\">",
                                       "<postfield name=\"quorlexdomain\" value=\"test\"/>",
                                       "<postfield name=\"selectoption\" value=\"$(selectoption)\"/>",
                                       "<postfield name=\"searchfor\" value=\"$(searchfor)\"/>", "</do>\n</p>"});
    EXPECT_IN_ORDER(deck({{"selectoption", "name"}, {"searchfor", cn}}, config),
                    {"<card id=\"results\"", "<p><big><a href=\"ldap://", "Typed", "</a></big></p>", ">Display</a></p>", ">VCard</a></p>"});
    // Empty results and unknown options say so.
    EXPECT_IN_ORDER(deck({{"selectoption", "name"}, {"searchfor", "nobody-at-all"}}, config),
                    {"<p>Number of matches:0</p>\n</card>"});
    // An unknown option leaves the filter empty, which fails the search.
    CgiRequest unknown;
    unknown.method = "POST";
    unknown.body = form({{"quorlexdomain", Config::domain}, {"selectoption", "no-such-option"}, {"searchfor", "x"}});
    unknown.config = config;
    EXPECT_IN_ORDER(runCgi(unknown).body(), {"<p>Search error</p>\n</card>"});
    EXPECT_IN_ORDER(deck({{"info", cn}}, config), {"<p><b>", "Typed", "</b><br/></p>", "<p>Name:<br/>\n" + cn});
    EXPECT_IN_ORDER(deck({{"createupdateform", cn}}, config),
                    {"<p><b>QUORLEX: Modify database entry</b></p>", "<input ", "<go method=\"post\""});
    EXPECT_IN_ORDER(deck({{"createdeleteform", person.dn()}}, config),
                    {"<p><b>QUORLEX: Delete Database Entry</b></p>", "deletepassword", "<postfield name=\"delentry\""});
    // Refused changes carry their messages; cards of actions the domain
    // does not allow are not served.
    EXPECT_IN_ORDER(deck({{"delentry", person.dn()}}, config), {"<p>Password Required<br/>You must enter a password.</p>"});
    EXPECT_IN_ORDER(deck({{"delentry", person.dn()}, {"deletepassword", "wrong"}}, config), {"<p>Delete failed"});
    const Config locked = Config(deckConfig()).setting("DeleteEntry:F");
    EXPECT_IN_ORDER(deck({{"delentry", person.dn()}, {"deletepassword", "adminpw"}}, locked),
                    {"<p>Delete failed<br/>Entries cannot be deleted in this directory.</p>"});
    const std::string noDelete = deck({{"createdeleteform", person.dn()}}, locked);
    EXPECT_IN_ORDER(noDelete, {"<p>Entries cannot be deleted in this directory.</p>\n</card>"});
    EXPECT_TRUE(lacks(noDelete, "deletepassword"));
    const std::string noModify = deck({{"createupdateform", cn}}, Config(deckConfig()).setting("UpdateModify:F"));
    EXPECT_IN_ORDER(noModify, {"<p>Entries cannot be modified in this directory.</p>\n</card>"});
    EXPECT_TRUE(lacks(noModify, "<input"));
    EXPECT_IN_ORDER(deck({{"entrydn", person.dn()}, {"ldapcn", cn}, {"sn", "X"}, {"updatepassword", "wrong"}}, config),
                    {"<p><b>QUORLEX: Database Update</b></p>"});
    EXPECT_IN_ORDER(deck({{"adddn", "x"}, {"addpassword", "wrong"}}, config),
                    {"<p><b>QUORLEX: Database Entry Addition</b></p>"});
}

TEST(WmlDecks, LongResultListsGoOnInCardsWithAMoreLink)
{
    const std::string prefix = uniqueName("Paged");
    std::vector<ScratchEntry> people;
    for (int i = 0; i < 7; ++i) {
        people.push_back(ScratchEntry::person(prefix + " " + std::to_string(i), {{"sn", "Paged"}}));
        ASSERT_TRUE(people.back().added());
    }
    const std::string body = search("name", prefix + "*", Config(deckConfig()).setting("ResultPageSize:3")).body();
    EXPECT_TRUE(validWmlDeck(body));
    EXPECT_IN_ORDER(body, {"<card id=\"results\" title=\"Results from database search.\" newcontext=\"true\">",
                           prefix + " 0", prefix + " 2", "<p><a href=\"#results2\">More</a></p>\n</card>\n"
                           "<card id=\"results2\" title=\"Results from database search.\">",
                           prefix + " 3", prefix + " 5", "<a href=\"#results3\">More</a>", prefix + " 6", "</card>\n</wml>"});
    EXPECT_EQ(2u, occurrences(body, ">More</a>"));
    // Without the directive a card holds ten rows.
    const std::string ten = search("name", prefix + "*", deckConfig()).body();
    EXPECT_EQ(0u, occurrences(ten, ">More</a>"));
}

TEST(WmlDecks, ServerNameControlBytesAreLeftOut)
{
    CgiRequest request;
    request.method = "POST";
    request.body = form({{"quorlexdomain", Config::domain}, {"selectoption", "name"}, {"searchfor", "Jane Roe"}});
    request.config = deckConfig();
    request.environment = {{"SERVER_NAME", "\x01javascript:alert(1)\x02"}};
    const CgiResult result = runCgi(request);
    EXPECT_IN_ORDER(result.body(), {"href=\"http://javascript:alert(1)"});
    EXPECT_TRUE(lacks(result.body(), "\x01"));
    EXPECT_TRUE(lacks(result.body(), "\x02"));
}

TEST(WmlDecks, ErrorDeckLeavesOutWhatXmlCannotCarry)
{
    // A configuration error names the requested domain; on a deck the
    // message is text like any other.
    const std::string config = "program:quorlex\nversion:1.10\nSTART:test\nPageType:WmlMinimal\nVcardVersion:$\x01\n";
    const CgiResult result = get("quorlexdomain=test", config);
    EXPECT_IN_ORDER(result.body(), {"<card id=\"error\"", "not \"$$\", in "});
    EXPECT_TRUE(lacks(result.body(), "\x01"));
}

} // namespace
} // namespace quorlex::test
