// The result listing against the test directory: the heading row and the
// tail on full HTML pages, the match count with and without entries dropped
// by IgnoreType, the sort order, a search that finds nothing and the size
// limit notice with what came back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Process.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

using Keys = std::vector<std::string>;

// In cn order, which is the default sort. By sn the same three come out the other way round, so a
// listing in this order also tells which key was used.
const Keys kSmiths = {"Anna Smithson", "Bob Smithers", "John Smith"};

// Fields 0 to 6, every one in the result list, labels F0 to F6.
Config sevenFields(int names)
{
    Config config;
    // The default fields are cleared first, because fields count by position: F0 has to be field 0
    // for the label numbers to match the indexes.
    config.clearFields()
        .field("field:cn:F:F:F0:name:T:T:F:30:0::F")
        .field("field:sn:F:T:F1:surname:T:T:T:30:0::F")
        .field("field:givenName:F:F:F2:given:T:T:T:30:0::F")
        .field("field:mail:F:F:F3:mail:T:T:T:30:0::F")
        .field("field:telephoneNumber:F:F:F4:phone:T:T:T:30:0::F")
        .field("field:l:F:F:F5:city:T:T:T:30:0::F")
        .field("field:st:F:F:F6:state:T:T:T:30:0::F");
    // This many fields, counted from F1, are joined into the linked name cell at the start of a
    // row.
    config.setting("InfoDisplayNumberOfConcatenationAttributes:" + std::to_string(names));
    return config;
}

// The cells that close the heading row under the default switches: no Delete and no map heading,
// which have to be turned on by a setting.
const char* const kActionHeadings =
    "<td>More Info</td><td>Modify</td><td><a href=\"https://www.rfc-editor.org/rfc/rfc6350\">VCard</a></td></tr>\n";

// A count of 0 or 1 leaves all of F1 to F6 as headings. A count of 3 puts one blank heading over
// the name cell, which joins F1 to F3, and the labels go on at F4. F0 (cn) gets no heading in any
// case, though it is in the result list.
TEST(Listing, HeadingRowFollowsTheNameHeadingCount)
{
    const std::string opening = "<h1>Results from database search:</h1>\n<dl><dd>\n"
                                "<table border=\"3\" cellspacing=\"2\" cellpadding=\"2\" >\n"
                                "<tr bgcolor=\"silver\" >";
    const std::string fromOne = "<td>F1</td><td>F2</td><td>F3</td><td>F4</td><td>F5</td><td>F6</td>";
    struct {
        int names;
        std::string heading;
        // With a count of 0 the link text is the bare "Smith". From 1 on, each joined value is
        // followed by a blank, so 1 gives "Smith " and 3 ends in "example.org ". The cells after
        // it must start at the first field that was not joined.
        std::string row; // John Smith's name cell and his first cells
    } const cases[] = {
        {0, opening + fromOne + kActionHeadings,
         "<tr><td><a href=\"ldap://127.0.0.1/cn=John Smith,ou=People,dc=example,dc=org\">Smith</a></td>"
         "<td>John</td><td><a href=\"mailto:john.smith@example.org\">"},
        {1, opening + fromOne + kActionHeadings,
         "<tr><td><a href=\"ldap://127.0.0.1/cn=John Smith,ou=People,dc=example,dc=org\">Smith </a></td>"
         "<td>John</td><td><a href=\"mailto:john.smith@example.org\">"},
        {3, opening + "<td><br></td><td>F4</td><td>F5</td><td>F6</td>" + kActionHeadings,
         "<tr><td><a href=\"ldap://127.0.0.1/cn=John Smith,ou=People,dc=example,dc=org\">"
         "Smith John john.smith@example.org </a></td><td>+1 (555) 123-4567</td><td>Springfield</td><td>IL</td>"
         "<td><a href=\"http://localhost/cgi-bin/quorlex.cgi?info=John+Smith&quorlexdomain=test\">Display</a></td>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("N = " + std::to_string(c.names));
        const CgiResult result = search("surname", "Smith", sevenFields(c.names));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // John Smith is the last of the three in cn order, so the end of the table is looked for
        // after his row.
        EXPECT_IN_ORDER(result.out, {c.heading, c.row, "</tr>\n</table>\n</dl>\n"});
        EXPECT_EQ(writtenCount(result.out), "3");
    }
}

TEST(Listing, HeadingRowSkipsFieldsOutsideTheResultListAndFollowsTheLinkSwitches)
{
    // The two configurations are the extremes of the link switches: one adds Delete and the map to
    // the default links, the other turns off the default ones.
    Config all;
    all.setting("DeleteEntry:T").setting("DisplayMapURL:T:T:maps.google.com/:Street map:c:postalCode:st:l:street");
    Config none;
    none.setting("DisplayFullInfoLink:F").setting("UpdateModify:F").setting("DisplayVcard:F");
    // The row opens directly with Surname, so a cell for a field outside the result list would
    // break the match.
    const std::string labels = "<tr bgcolor=\"silver\" ><td>Surname</td><td>Given name</td><td>E-mail</td><td>Telephone</td>";
    // Delete and the map come between Modify and VCard. The map heading links to the bare host of
    // its setting, without the address parts a row would add.
    EXPECT_IN_ORDER(search("surname", "Smith", all).out,
                    {labels + "<td>More Info</td><td>Modify</td><td>Delete</td>"
                              "<td><a href=\"http://maps.google.com/\">Street map</a></td>"
                              "<td><a href=\"https://www.rfc-editor.org/rfc/rfc6350\">VCard</a></td></tr>\n<tr><td>"});
    // The row ends right after the last label: a link that is switched off must not leave an empty
    // cell behind.
    EXPECT_IN_ORDER(search("surname", "Smith", none).out, {labels + "</tr>\n<tr><td>"});
}

// The count has to follow the entries written, not those the directory returned. "Person" drops
// all three Smiths although the filter matched them, and the page then says 0.
TEST(Listing, CountLeavesOutEntriesDroppedByIgnoreType)
{
    struct {
        const char* ignoreType;
        Keys listed;
    } const cases[] = {
        {"", kSmiths},
        // Compared without regard to case, with every value of every attribute.
        {"IgnoreType:JOHN", {"Anna Smithson", "Bob Smithers"}},
        {"IgnoreType:+1 555 0103", {"Anna Smithson", "John Smith"}},
        {"IgnoreType:Person", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignoreType);
        Config config;
        // An empty string stands for no IgnoreType line at all, not for a directive with an empty
        // value.
        if (*c.ignoreType != '\0') {
            config.setting(c.ignoreType);
        }
        const CgiResult result = search("surname", "Smith", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(listedKeys(result.out), c.listed);
        EXPECT_EQ(writtenCount(result.out), std::to_string(c.listed.size()));
    }
}

TEST(Listing, SortedBySortResultsByWithoutRegardToCase)
{
    const std::string tag = uniqueName("Sorted");
    // The part after the last blank serves as a surname of its own, so the search finds these
    // three entries and not the fixture's. Without a blank, rfind gives npos, npos + 1 wraps to 0
    // and the whole tag is used.
    const std::string sn = tag.substr(tag.rfind(' ') + 1);
    // The entries are created in neither expected order. By bytes "Bravo" would come before
    // "alpha", so the cn order below holds only if letter case is ignored; the given names A, c, B
    // lead to a different order and show that the setting picks the key.
    const ScratchEntry first = ScratchEntry::person("charlie " + tag, {{"sn", sn}, {"givenName", "A"}});
    const ScratchEntry second = ScratchEntry::person("Bravo " + tag, {{"sn", sn}, {"givenName", "c"}});
    const ScratchEntry third = ScratchEntry::person("alpha " + tag, {{"sn", sn}, {"givenName", "B"}});
    Config byCn = Config().setting("SortResultsBy:cn");
    Config byGivenName = Config().setting("SortResultsBy:givenName");
    EXPECT_EQ(listedKeys(search("surname", sn, byCn).out), (Keys{"alpha " + tag, "Bravo " + tag, "charlie " + tag}));
    EXPECT_EQ(listedKeys(search("surname", sn, byGivenName).out),
              (Keys{"charlie " + tag, "alpha " + tag, "Bravo " + tag}));
    // cn is the default; the fixture's Smiths by cn and by sn.
    EXPECT_EQ(listedKeys(search("surname", "Smith", Config()).out), kSmiths);
    EXPECT_EQ(listedKeys(search("surname", "Smith", Config().setting("SortResultsBy:sn")).out),
              (Keys{"John Smith", "Bob Smithers", "Anna Smithson"}));
}

TEST(Listing, NothingFound)
{
    const CgiResult extra = search("surname", "Nobody", Config());
    ASSERT_TRUE(extra.exitedWith(0)) << extra;
    // One unbroken fragment from the heading row to the end of the page: the table closes right
    // after its headings, so there is no row, and the count and filter are still written. The star
    // in sn=Nobody* is the surname field's own trailing wildcard.
    EXPECT_IN_ORDER(extra.out, {"<td><a href=\"https://www.rfc-editor.org/rfc/rfc6350\">VCard</a></td></tr>\n"
                                "</table>\n</dl>\n</p><hr /><p>Number of matches:0<br />\n"
                                " <small>Search filter: sn=Nobody*</small></p><hr /><p>\n</body></html>"});
    // An empty result is not an error, so nothing goes to the error output.
    EXPECT_EQ(extra.err, "");
    const CgiResult minimal = search("surname", "Nobody", Config().setting("PageType:HtmlMinimal"));
    // The minimal page goes straight from its opening to its end and does not mention that nothing
    // was found.
    EXPECT_IN_ORDER(minimal.out, {"version from Tovarin<p>\n</body></html>"});
    const CgiResult wml = search("surname", "Nobody", Config().setting("PageType:WmlMinimal"));
    // A deck's card says so rather than stay empty.
    EXPECT_IN_ORDER(wml.out, {"<p>Quorlex \"Community\" from Tovarin</p>\n<p>Number of matches:0</p>\n</card>\n</wml>\n"});
}

TEST(Listing, TableAndTailOnlyOnFullPages)
{
    for (const char* pageType : {"HtmlMinimal", "WmlMinimal"}) {
        SCOPED_TRACE(pageType);
        const CgiResult result = search("surname", "Smith", Config().setting(std::string("PageType:") + pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(listedKeys(result.out), kSmiths);
        // A deck does write "Number of matches" when nothing was found (see NothingFound), but it
        // must not once entries are listed.
        for (const char* absent : {"<table", "<tr", "<dl>", "Number of matches", "Search filter", "More Info"}) {
            EXPECT_TRUE(lacks(result.out, absent));
        }
    }
}

TEST(Listing, SizeLimitNoticeThenWhatCameBack)
{
    // Ends in a line break, which the HTML pages keep. The deck's fragment cuts it off with
    // substr(0, size - 1), so that </p> follows the full stop directly.
    const std::string notice = "ERROR: An LDAP size limit was exceeded. All entries may not be displayed. "
                               "Please try a more specific search.\n";
    struct {
        const char* pageType;
        std::string fragment;
    } const cases[] = {
        {"HtmlExtra", "<h1>Results from database search:</h1>\n" + notice + "</p>\n<dl><dd>\n<table"},
        {"HtmlMinimal", "version from Tovarin<p>\n" + notice + "</p>\n<a href=\"ldap://"},
        // A deck stays well-formed: the notice is a paragraph of its own.
        {"WmlMinimal", "<p>Quorlex \"Community\" from Tovarin</p>\n<p>" + notice.substr(0, notice.size() - 1) +
                           "</p>\n<p><big><a href=\"ldap://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageType);
        Config config;
        config.setting(std::string("PageType:") + c.pageType).setting("ReadPassword:T");
        // The search binds as this entry, and under it the directory stops after three entries and
        // reports the size limit.
        config.setting("ReadBindDn:cn=limited,dc=example,dc=org").setting("ReadBindPw:limitedpw");
        const CgiResult result = search("name", "a", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.fragment});
        // The entries that arrived before the limit are listed and not thrown away.
        EXPECT_EQ(listedKeys(result.out).size(), 3u);
        EXPECT_EQ(result.err, "");
        // Only the deck has to be well-formed XML. xmllint reads the page body from standard input
        // ("-"), prints nothing but errors, and --nonet keeps it from fetching the DTD over the
        // network.
        if (std::string(c.pageType) == "WmlMinimal") {
            const ProcessResult lint =
                runProcess({{"/usr/bin/xmllint", "--noout", "--nonet", "-"}, {}, result.body()});
            EXPECT_TRUE(lint.exitedWith(0)) << lint.err;
        }
    }
    Config extra;
    extra.setting("ReadPassword:T").setting("ReadBindDn:cn=limited,dc=example,dc=org").setting("ReadBindPw:limitedpw");
    // The full page gives the notice before the table and then counts the 3 entries that came
    // back, not all that would match.
    EXPECT_IN_ORDER(search("name", "a", extra).out, {notice, "Number of matches:3<br />"});
}

TEST(Listing, NameCountBeyondTheFieldsIsReportedForEveryMessage)
{
    Config config;
    // 13 is more than the number of fields defined, which is what sets off the report.
    config.setting("InfoDisplayNumberOfConcatenationAttributes:13");
    const CgiResult result = search("surname", "Smith", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    const std::string report = "Quorlex configuration error in quorlex.conf!! <p>The directive "
                               "InfoDisplayNumberOfConcatenationAttributes is greater that the number of fields defined\n";
    // Three entries and the closing result message.
    EXPECT_EQ(occurrences(result.out, report), 4u);
    // The rows go on; the positions beyond the fields read empty.
    EXPECT_EQ(listedKeys(result.out), kSmiths);
    // The closing message adds a report but no match, so the count stays at 3 beside four reports.
    EXPECT_EQ(writtenCount(result.out), "3");
}

} // namespace
} // namespace quorlex::test
