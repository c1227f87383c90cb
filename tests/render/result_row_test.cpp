// Result rows against the test directory: the row of each page type, the
// links with their encoded keys and DN, the name heading, the cells of
// values that cannot be shown, attribute, WTAI and map links in cells, and
// directory values escaped wherever a row writes them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Clients.h"
#include "Expect.h"
#include "Process.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

const char* const kProgram = "http://localhost/cgi-bin/quorlex.cgi?";

// Every link switched on, names "sn, givenName ", dial links with title.
Config fullRowConfig(const std::string& pageType)
{
    Config config;
    // The order of the fields matters: cn is at position 0, and the heading takes sn and givenName
    // from positions 1 and 2, so the cells begin with mail. The street has F as the first flag
    // after its search name and gets no cell, yet it still supplies the map link.
    config.clearFields()
        .field("field:cn:T:T:Name:name:T:T:F:30:0:FN:T")
        .field("field:sn:F:T:Surname:surname:T:T:T:30:0:N:T")
        .field("field:givenName:F:T:Given name:given:T:T:T:30:0:+:T")
        .field("field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:T")
        .field("field:telephoneNumber:T:T:Telephone:phone:T:T:T:20:0:TEL;WORK:T")
        .field("field:street:F:F:Street:street:F:T:T:40:0:ADR;WORK:F")
        .field("field:description:T:T:Description:about:T:T:T:40:0:NOTE:F");
    config.setting("PageType:" + pageType).setting("DeleteEntry:T");
    // The attributes are listed from country to street, and the link's query writes them the other
    // way round, beginning with the street. The city, state, postal code and country need no field
    // record of their own to be used here.
    config.setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street");
    config.setting("InfoDisplayNumberOfConcatenationAttributes:2").setting("InfoDisplayCommaAfterAttributeNumber:1");
    config.setting("WtaiAttribute:telephoneNumber:T:T:T");
    return config;
}

// The DN stands in this link without URL encoding, unlike in the delete link. Tests append the
// heading text and the closing tag themselves.
const std::string kJohnDirectoryLink = "<a href=\"ldap://127.0.0.1/cn=John Smith,ou=People,dc=example,dc=org\">";
const std::string kJohnMail = "<a href=\"mailto:john.smith@example.org\">john.smith@example.org</a>";
// The result-row form of the WTAI links: no title attribute.
const std::string kJohnPhone = "+1 (555) 123-4567 [<a href=\"wtai://wp/mc;+15551234567\">Dial</a>] "
                               "[<a href=\"wtai://wp/ap;+15551234567;John%20john.smith@example.org\">Add</a>]";
// Within a value a space becomes a plus sign and a comma becomes %2C, while the values are joined
// by %20. So "12 Main St, Apt 4" gives 12+Main+St%2C+Apt+4 and the city follows after %20. The
// ampersands are bare, as in the HTML pages; for a deck withReferences converts them.
const std::string kJohnMap =
    "<a href=\"http://maps.google.com/lochp?hl=en&tab=wl&q=12+Main+St%2C+Apt+4%20Springfield%20IL%2062704%20US\">Map</a>";
// This and the next three constants hold the text of a link and its closing tag, to be put after
// the opening tag from link(). The mixed letter case of the tags is part of what is expected.
const std::string kDisplayText = "Display</a>";
const std::string kModifyText = "<font color=\"#ff0000\">Modify</font></a>";
const std::string kDeleteText = "<font color=\"#ffff66\"><B>Delete</B></font></A>";
const std::string kVcardText = "<font color=\"#009900\">VCard</font></a>";

// The query must already be encoded, since it is inserted as it stands. The domain is fixed to
// test, so a test with another domain name spells out its link itself.
std::string link(const std::string& query, const std::string& separator = "&")
{
    return "<a href=\"" + std::string(kProgram) + query + separator + "quorlexdomain=test\">";
}

// The text with every "&" written as the reference a WML deck needs.
std::string withReferences(std::string text)
{
    // The search resumes five characters on, the length of the reference just written, so its own
    // ampersand is not replaced again. For "a&b" the match is at 1 and the next search starts at
    // 6, on the b. Text that already holds references would have them escaped twice.
    for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 5)) {
        text.replace(at, 1, "&amp;");
    }
    return text;
}

TEST(ResultRow, RowPerPageType)
{
    // Deleting goes by the DN and not by the cn, so this link holds the whole encoded DN while the
    // information, modify and VCard links hold John+Smith.
    const std::string deleteQuery = "createdeleteform=cn%3DJohn+Smith%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg";
    struct {
        const char* pageType;
        std::string row;
    } const cases[] = {
        {"HtmlExtra", "<tr><td>" + kJohnDirectoryLink + "Smith, John </a></td><td>" + kJohnMail + "</td><td>" +
                          kJohnPhone + "</td><td><i>none</i></td><td>" + link("info=John+Smith") + kDisplayText +
                          "</td><td>" + link("createupdateform=John+Smith") + kModifyText + "</td><td>" +
                          link(deleteQuery) + kDeleteText + "</td><td>" + kJohnMap + "</td><td>" +
                          link("vcard=John+Smith") + kVcardText + "</td></tr>\n"},
        {"HtmlMinimal", "<hr />\n" + kJohnDirectoryLink + "Smith, John </a><br />" + kJohnMail + "<br />" + kJohnPhone +
                            "<br /><i>none</i><br />" + link("info=John+Smith") + kDisplayText + "<br/>\n" +
                            link("createupdateform=John+Smith") + kModifyText + "<br/>\n" + link(deleteQuery) +
                            kDeleteText + kJohnMap + "<br />" + link("vcard=John+Smith") + kVcardText +
                            "<br /><hr />\n</body></html>"},
        // A deck is XML: the links' separator is a character reference. It
        // is WML too: the heading in a paragraph in large type, links in
        // paragraphs and holding text alone.
        {"WmlMinimal", "</p><p><big>" + kJohnDirectoryLink + "Smith, John </a></big></p><p>" + kJohnMail + "</p><p>" +
                           kJohnPhone + "</p><p><i>none</i></p><p>" + link("info=John+Smith", "&amp;") +
                           kDisplayText + "</p><p>" + withReferences(kJohnMap) + "</p><p>" +
                           link("vcard=John+Smith", "&amp;") + "VCard</a></p></card>\n"},
    };
    // Each expected row is a single fragment, so an additional cell or a changed separator
    // anywhere in it fails the case. The two smaller page types include the closing tags of the
    // page or card, which also shows that nothing follows the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageType);
        const CgiResult result = search("surname", "Smith", fullRowConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.row});
        EXPECT_EQ(result.err, "");
    }
    // The configuration turns deletion on and leaves modifying on, yet a deck offers neither link.
    const CgiResult wml = search("surname", "Smith", fullRowConfig("WmlMinimal"));
    EXPECT_TRUE(lacks(wml.out, "createupdateform"));
    EXPECT_TRUE(lacks(wml.out, "createdeleteform"));
}

TEST(ResultRow, LinksCarryTheUrlEncodedKeyAndDeleteTheEncodedDn)
{
    // The names are chosen for characters that the two encodings treat differently. The comma in
    // "Lopez, Maria" is escaped as \2C within the DN, so the delete link carries %5C2C where the
    // key has a plain %2C. UTF-8 letters are encoded byte by byte, as in %C3%BC for ü, and the
    // asterisk is left alone.
    struct {
        const char* cn;
        std::string directoryLink; // the DN escaped for markup, not encoded
        std::string key;
        std::string dn;
    } const cases[] = {
        {"Lopez, Maria", "cn=Lopez\\2C Maria,ou=People,dc=example,dc=org", "Lopez%2C+Maria",
         "cn%3DLopez%5C2C+Maria%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg"},
        {"Sean O'Hara", "cn=Sean O&#39;Hara,ou=People,dc=example,dc=org", "Sean+O%27Hara",
         "cn%3DSean+O%27Hara%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg"},
        {"Jürgen Müller", "cn=Jürgen Müller,ou=People,dc=example,dc=org", "J%C3%BCrgen+M%C3%BCller",
         "cn%3DJ%C3%BCrgen+M%C3%BCller%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg"},
        {"Star*Man", "cn=Star*Man,ou=People,dc=example,dc=org", "Star*Man",
         "cn%3DStar*Man%2Cou%3DPeople%2Cdc%3Dexample%2Cdc%3Dorg"},
    };
    Config config;
    config.setting("DeleteEntry:T");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cn);
        const CgiResult result = search("name", c.cn, config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {"<tr><td><a href=\"ldap://127.0.0.1/" + c.directoryLink + "\">",
                                     link("info=" + c.key), link("createupdateform=" + c.key),
                                     link("createdeleteform=" + c.dn), link("vcard=" + c.key), "</tr>\n"});
        // The keys read back from the page must equal the original cn, and there must be just one.
        // This catches a name with an asterisk that matches more than its own entry.
        EXPECT_EQ(listedKeys(result.out), std::vector<std::string>{c.cn});
    }
}

TEST(ResultRow, NameHeadingAndWhereTheCellsStart)
{
    // This is what follows the heading when it uses up the surname alone: the given name gets a
    // cell, then the mail link. When the heading takes two names, the given name moves into it and
    // the cells start with mail.
    const std::string cells = "<td>John</td><td><a href=\"mailto:";
    struct {
        std::vector<std::string> settings;
        std::string nameCell;
    } const cases[] = {
        {{}, "<td>" + kJohnDirectoryLink + "Smith</a></td>" + cells},
        {{"InfoDisplayNumberOfConcatenationAttributes:1"}, "<td>" + kJohnDirectoryLink + "Smith </a></td>" + cells},
        {{"InfoDisplayNumberOfConcatenationAttributes:2"},
         "<td>" + kJohnDirectoryLink + "Smith John </a></td><td><a href=\"mailto:"},
        {{"InfoDisplayNumberOfConcatenationAttributes:2", "InfoDisplayCommaAfterAttributeNumber:2"},
         "<td>" + kJohnDirectoryLink + "Smith John, </a></td><td><a href=\"mailto:"},
        // A negative count writes no names, and the cells start at field 1.
        {{"InfoDisplayNumberOfConcatenationAttributes:-1"}, "<td>" + kJohnDirectoryLink + "</a></td><td>Smith</td>" + cells},
        {{"AllowURLAccess:F"}, "<tr><td>Smith</td>" + cells},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.empty() ? "defaults" : c.settings.back());
        Config config;
        for (const std::string& line : c.settings) {
            config.setting(line);
        }
        const CgiResult result = search("name", "John Smith", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.nameCell});
    }
    // A single field and no names: the heading is empty.
    Config single;
    single.clearFields().field("field:cn:F:F:Name:name:T:T:F:30:0::F");
    // The cell after the empty heading is already the Display link, because the one field is the
    // key and leaves nothing to show in cells.
    EXPECT_IN_ORDER(search("name", "John Smith", single).out,
                    {"<tr><td>" + kJohnDirectoryLink + "</a></td><td>" + link("info=John+Smith")});
}

TEST(ResultRow, CellsOfValuesThatCannotBeShown)
{
    Config config;
    // With sn in the heading, six cells remain: mail, telephone, description, photo, the second sn
    // and the given name. MAIL is written in capitals to show that attribute names match whatever
    // their letter case. The given name comes last, so a cell lost or added before it would shift
    // it and fail the case.
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0::F")
        .field("field:sn:F:F:Surname:surname:T:T:T:30:0::F")
        .field("field:MAIL:F:F:E-mail:mail:T:T:T:30:0::F")
        .field("field:telephoneNumber:F:F:Phone:phone:T:T:T:30:0::F")
        .field("field:description:F:F:About:about:T:T:T:30:0::F")
        .field("field:jpegPhoto:F:F:Photo:photo:T:T:F:30:0::F")
        .field("field:SN:F:F:Again:again:T:T:F:30:0::F")
        .field("field:givenName:F:F:Given:given:T:T:F:30:0::F");
    // With these links switched off the row ends right after the last field, which lets the
    // expected text run up to the closing row tag.
    config.setting("UpdateModify:F").setting("DisplayVcard:F").setting("DisplayFullInfoLink:F");
    const std::string none = "<td><i>none</i></td>";
    struct {
        const char* cn;
        std::string cells; // from the mail cell to the end of the row
    } const cases[] = {
        // Binary photo; the second field for sn never receives a value.
        {"Bob Smithers", "<td><a href=\"mailto:bob.smithers@example.org\">bob.smithers@example.org</a></td>"
                         "<td>+1 555 0103</td>" + none + none + none + "<td>Bob</td></tr>\n"},
        // Spelled Mail in the directory; both numbers, in directory order.
        {"Anna Smithson", "<td><a href=\"mailto:anna.smithson@example.org\">anna.smithson@example.org</a></td>"
                          "<td>+1 555 0101<br>+1 555 0102</td>" + none + none + none + "<td>Anna</td></tr>\n"},
        // Of two values only the one that can be shown is.
        {"Colon Value", none + none + "<td>Plain description</td>" + none + none + "<td>Colon</td></tr>\n"},
        {"Angle Value", none + none + none + none + none + "<td>Angle</td></tr>\n"},
        {"Zoë Ångström", "<td><a href=\"mailto:zoe.angstrom@example.org\">zoe.angstrom@example.org</a></td>" + none +
                             none + none + none + "<td>Zoë</td></tr>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cn);
        const CgiResult result = search("name", c.cn, config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // The second fragment starts at the end of the heading link and runs to the end of the
        // row, so the number of cells is checked along with their contents.
        EXPECT_IN_ORDER(result.out, {"<tr><td>", "</a></td>" + c.cells});
    }
    // A UTF-8 name is shown as it is.
    EXPECT_IN_ORDER(search("name", "Zoë Ångström", config).out, {"\">Ångström</a></td>"});
}

TEST(ResultRow, AttributeAndWtaiLinksInCells)
{
    Config config;
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0::F")
        .field("field:telephoneNumber:F:F:Phone:phone:T:T:F:30:0::F")
        .field("field:labeledURI:F:F:Web:url:T:T:F:30:0::F")
        .field("field:description:F:F:About:about:T:T:F:30:0::F");
    // No names and no directory link leave the first cell empty, and every field after cn gets a
    // cell of its own.
    config.setting("InfoDisplayNumberOfConcatenationAttributes:-1").setting("UpdateModify:F").setting("DisplayVcard:F");
    config.setting("DisplayFullInfoLink:F").setting("AllowURLAccess:F");
    // The web page has both a URL record and an image record, to show which of them applies. The
    // URL record has no link text, and the cell then shows the word Link.
    config.setting("UrlAttribute:labeledURI:F::").setting("ImgAttribute:labeledURI:T:img.example.org/:Image");
    config.setting("ImgAttribute:description:T:img.example.org/:");
    // The dial target keeps the plus sign and the digits of the number, so "+1 555 0100" becomes
    // +15550100. In the Add target the colon, tilde, apostrophe and space of the following value
    // are encoded, while its slashes stay.
    config.setting("WtaiAttribute:telephoneNumber:T:T:T");
    struct {
        const char* cn;
        std::string row;
    } const cases[] = {
        // The Add target ends with the values at positions 2 and 3 (here
        // the web page and no description). The URL record wins over the
        // image record of the same attribute.
        {"Jane Roe", "<tr><td></td><td>+1 555 0100 [<a href=\"wtai://wp/mc;+15550100\">Dial</a>] "
                     "[<a href=\"wtai://wp/ap;+15550100;http%3A//www.example.org/%7Ejane%20Jane%27s%20page\">Add</a>]</td>"
                     "<td><a href=\"http://www.example.org/~jane Jane&#39;s page\">Link</a></td>"
                     "<td><i>none</i></td></tr>\n"},
        // A script target is written as text; an image without alt text.
        {"Mallory Hax", "<tr><td></td><td><i>none</i></td><td>javascript:alert(1)</td>"
                        "<td><img src=\"http://img.example.org/Nice &lt;script&gt;alert(1)&lt;/script&gt; day\"></td>"
                        "</tr>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cn);
        const CgiResult result = search("name", c.cn, config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.row});
    }
    // A domain without positions 2 and 3: the Add target ends with ";".
    Config twoFields;
    twoFields.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0::F")
        .field("field:telephoneNumber:F:F:Phone:phone:T:T:F:30:0::F");
    // Here the record asks for the Add link without the Dial link, so the Add link directly
    // follows the number.
    twoFields.setting("InfoDisplayNumberOfConcatenationAttributes:-1").setting("WtaiAttribute:telephoneNumber:F:F:T");
    EXPECT_IN_ORDER(search("name", "Jane Roe", twoFields).out,
                    {"</a></td><td>+1 555 0100 [<a href=\"wtai://wp/ap;+15550100;\">Add</a>]</td>"});
}

TEST(ResultRow, MapCellBelongsToItsOwnEntry)
{
    const std::string tag = uniqueName("Mapped");
    // The last word of the unique name serves as surname, and all three entries share it, so one
    // search lists these and no others. If the name held no space, rfind would give npos and
    // adding 1 would wrap to 0, taking the whole name.
    const std::string sn = tag.substr(tag.rfind(' ') + 1);
    // In givenName order: a full address, none, a state without a city.
    const ScratchEntry full = ScratchEntry::person(
        "Full " + tag, {{"sn", sn}, {"givenName", "A"}, {"street", "1 Elm St"}, {"l", "Oak Park"}, {"st", "IL"}});
    const ScratchEntry none = ScratchEntry::person("None " + tag, {{"sn", sn}, {"givenName", "B"}});
    // A state by itself is not enough for a map link, so this entry must get the same empty cell
    // as the one without an address.
    const ScratchEntry stateOnly = ScratchEntry::person("State " + tag, {{"sn", sn}, {"givenName", "C"}, {"st", "IL"}});
    Config config = fullRowConfig("HtmlExtra");
    // The given names A, B and C fix the order of the rows, which the checks below rely on. The
    // entry with the full address has to come first, so that a link carried over from it would
    // show up in the rows after it.
    config.setting("SortResultsBy:givenName");
    const CgiResult result = search("surname", sn, config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_EQ(listedKeys(result.out), (std::vector<std::string>{"Full " + tag, "None " + tag, "State " + tag}));
    // This entry has no postal code or country, and the query simply ends after the state, with no
    // separator left over for the missing values.
    const std::string map = "<a href=\"http://maps.google.com/lochp?hl=en&tab=wl&q=1+Elm+St%20Oak+Park%20IL\">Map</a>";
    // The empty map cell is tied to the delete link before it and the cell after it, so a line
    // break elsewhere in the row cannot be mistaken for it. It must occur twice before the table
    // ends, once for each entry without a map.
    const std::string noMap = kDeleteText + "</td><td><br></td><td>";
    EXPECT_IN_ORDER(result.out, {kDeleteText + "</td><td>" + map + "</td>", noMap, noMap, "</table>"});
}

TEST(ResultRow, DirectoryValuesNeverReachMarkupUnescaped)
{
    // The key itself holds double quotes, a tag, an ampersand and single quotes, because it is
    // written both as a URL in the links and as text in the page.
    const std::string cn = uniqueName("Quote \"<b>\" & 'x'");
    const ScratchEntry entry =
        ScratchEntry::person(cn, {{"sn", "Injected"}, {"mail", "q\"><script>@example.org"},
                                  {"description", "Hi <script>alert(\"d\")</script>"}});
    for (const char* pageType : {"HtmlExtra", "HtmlMinimal", "WmlMinimal"}) {
        SCOPED_TRACE(pageType);
        Config config = fullRowConfig(pageType);
        // The web page becomes a link field, so Mallory's script address would appear in an href
        // if its scheme were not checked.
        config.setting("UrlAttribute:labeledURI:F::").field("field:labeledURI:F:F:Web:url:T:T:T:30:0::F");
        // With three names the heading also takes the mail address at position 3, which sends the
        // mail value with its quote and tag through the heading too. The search after the loop
        // keeps the count at 2 and checks the same value as a mail link.
        config.setting("InfoDisplayNumberOfConcatenationAttributes:3");
        // Jane Roe's full address gives a map link with a query of several parts.
        for (const char* text : {"Injected", "Hax", "Sean O'Hara", "Jane Roe"}) {
            // The temporary entry has a generated cn, so it is looked up by its surname. The other
            // texts are the names of fixed entries.
            const CgiResult result = search(std::string(text) == "Injected" ? "surname" : "name", text, config);
            ASSERT_TRUE(result.exitedWith(0)) << result;
            // Each fragment comes from the raw values of at least one of these entries, and none
            // may appear on any of the pages. Since the whole output is searched, a search text
            // repeated on the page has to be escaped as well.
            for (const char* raw : {"<script", "<b>", "<i>lory", "href=\"javascript", "\"hello\"", "O'Hara"}) {
                EXPECT_TRUE(lacks(result.out, raw)) << text;
            }
            // A deck must be well-formed XML, so a bare ampersand in a link is already an error.
            // Escaping that would pass in an HTML page is therefore held to a stricter test here.
            if (std::string(pageType) == "WmlMinimal") {
                EXPECT_TRUE(validWmlDeck(result.body())) << text;
            }
        }
    }
    const CgiResult result = search("surname", "Injected", fullRowConfig("HtmlExtra"));
    // In the mail link the value is escaped twice over, once in the target and once in the visible
    // text. The key in the information link is URL encoded instead: the tag <b> becomes %3Cb%3E
    // and the ampersand %26.
    EXPECT_IN_ORDER(result.out,
                    {"<a href=\"mailto:q&quot;&gt;&lt;script&gt;@example.org\">q&quot;&gt;&lt;script&gt;@example.org</a>",
                     "<td>Hi &lt;script&gt;alert(&quot;d&quot;)&lt;/script&gt;</td>", "quorlex.cgi?info=Quote+%22%3Cb%3E%22+%26+%27x%27"});
    EXPECT_EQ(listedKeys(result.out), std::vector<std::string>{cn});
    const CgiResult mallory = search("name", "Mallory Hax", fullRowConfig("HtmlExtra"));
    EXPECT_IN_ORDER(mallory.out, {"\">Hax, Mal&lt;i&gt;lory&lt;/i&gt; </a></td>"});
}

} // namespace
} // namespace quorlex::test

namespace quorlex::test {
namespace {

// A domain name that is no URL-safe text still leads its links back to it.
TEST(ResultRow, LinksCarryTheDomainNameUrlEncoded)
{
    std::string text = fullRowConfig("HtmlExtra").text();
    const std::string domain = "My Phones & Co";
    // START:test is ten characters long. Renaming the section is needed so that the domain in the
    // request still finds its settings.
    text.replace(text.find("START:test"), 10, "START:" + domain);
    // The request is put together here because it has to name the changed domain. The values are
    // given unencoded, and form() makes the query from them.
    const CgiResult result =
        get(form({{"quorlexdomain", domain}, {"selectoption", "name"}, {"searchfor", "John Smith"}}), text);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Spaces become plus signs and the ampersand in the name becomes %26. Left bare, that
    // ampersand would end the parameter, and the link would ask for a domain called "My Phones ".
    EXPECT_IN_ORDER(result.out, {"quorlex.cgi?info=John+Smith&quorlexdomain=My+Phones+%26+Co\">Display</a>"});
    EXPECT_TRUE(lacks(result.out, "quorlexdomain=My Phones"));
}

// A key that holds a NUL byte travels whole in the links, and the link
// leads back to its own entry.
TEST(ResultRow, LinksCarryAKeyWithANulWhole)
{
    const std::string tag = uniqueName("Nul Key");
    // The length 4 is needed, because a string built from the literal alone would stop at the NUL
    // and be empty. The key is thus the tag, one NUL byte and the word end.
    const std::string key = tag + std::string("\0end", 4);
    // The entry has two cn values, the plain tag, which also names it in the DN, and the longer
    // key with the NUL. The search below uses the tag, while the links are expected to carry the
    // longer value.
    const ScratchEntry entry("cn=" + tag + "," + Directory::peopleBase,
                             {{"objectClass", "inetOrgPerson"}, {"cn", tag}, {"cn", key}, {"sn", "Key"}});
    // The expected encoding is written by hand, with %00 for the NUL, and the loop turns each
    // space into a plus sign. A key cut at the NUL would lack %00end and fail the link checks.
    std::string encoded = tag + "%00end";
    for (char& c : encoded) {
        c = c == ' ' ? '+' : c;
    }
    const CgiResult result = search("name", tag, Config());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {link("info=" + encoded), link("createupdateform=" + encoded),
                                 link("vcard=" + encoded)});
    // The encoded key is placed in the query exactly as the link holds it, so this request does
    // what following the link would do. The surname Key in the answer shows that it reached this
    // entry.
    const CgiResult information = get("info=" + encoded + "&quorlexdomain=test", Config());
    ASSERT_TRUE(information.exitedWith(0)) << information;
    EXPECT_IN_ORDER(information.out, {"<td bgcolor=\"silver\" >Surname:</td><td>Key</td>"});
}

} // namespace
} // namespace quorlex::test
