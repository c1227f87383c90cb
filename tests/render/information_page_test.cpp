// The information page against the test directory: frame, heading and
// Return link per page type, one block per entry whose cn equals the key,
// the value cells, and directory values escaped where they enter markup.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

// The standard fields with a name heading of surname, comma, given name.
Config headedConfig()
{
    // Two name attributes with a comma after the first turn Roe and Jane into "Roe, Jane ". The
    // blank after the last part belongs to the heading, and the expected texts below include it.
    Config config;
    config.setting("InfoDisplayNumberOfConcatenationAttributes:2").setting("InfoDisplayCommaAfterAttributeNumber:1");
    return config;
}

// The key goes into the info field and is compared with the cn of the entries, so a case varies
// only the key and the configuration.
CgiResult information(const std::string& key, const Config& config)
{
    return get(form({{"quorlexdomain", Config::domain}, {"info", key}}), config);
}

// What the setting UrlReturnLink:index.html becomes: the bare file name gains the host in front.
// Markup is compared byte for byte, so the capital A in the closing tag counts.
const char* const kReturnLink = "<br /><a href=\"http://localhost/index.html\">Return</A><br />";

// One page type with the texts its page must hold in order, how the response must end under either
// setting, and what may appear under neither.
struct PageTypeCase {
    const char* pageType;
    std::vector<std::string> fragments; // of Jane Roe's page, in order
    const char* tailWithReturnLink;
    const char* tailWithout;
    std::vector<std::string> absent;
};

TEST(InformationPage, FramePerPageTypeWithAndWithoutReturnLink)
{
    // The HTML rows below keep only a pointer into this string, so it has to outlive the table and
    // stay unchanged while the cases run.
    const std::string returnAndFooter = std::string(kReturnLink) + "</body></html>";
    // The same entry is shown in each page type. Both WML endings are equal and "Return" is among
    // its absent texts, because a deck gets no Return link even when one is configured. The
    // HtmlMinimal ending without the link starts at the empty description, which shows that
    // nothing stands between the block and the footer.
    const PageTypeCase cases[] = {
        {"HtmlExtra",
         {"<title>QUORLEX: Database Information.</title>",
          "<h1>QUORLEX: Database Information</h1>\n"
          "<h3>Roe, Jane </h3><dl><dd>\n"
          "<font size=-1>\n"
          "<table cellspacing=\"2\" cellpadding=\"2\" >\n"
          "<tr><td bgcolor=\"silver\" >Name:</td><td>Jane Roe</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >Surname:</td><td>Roe</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >Given name:</td><td>Jane</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >E-mail:</td><td>jane.roe@example.org</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >Telephone:</td><td>+1 555 0100</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >Street:</td><td>1 Elm Street</td></tr>\n",
          "<tr><td bgcolor=\"silver\" >Web page:</td><td>http://www.example.org/~jane Jane&#39;s page</td></tr>\n"
          "<tr><td bgcolor=\"silver\" >Description:</td><td></td></tr>\n"
          "</table>\n"
          "</p></font>\n"
          "</dl>\n"},
         returnAndFooter.c_str(), "</dl>\n</body></html>", {"mailto:"}},
        {"HtmlMinimal",
         {"<title>QUORLEX</title>",
          "<p>\n"
          "Roe, Jane <br/>\n"
          "Name:<br/>\nJane Roe<br/>\n"
          "Surname:<br/>\nRoe<br/>\n",
          "E-mail:<br/>\njane.roe@example.org<br/>\n",
          "Description:<br/>\n<br/>\n"
          "<br/>\n"},
         returnAndFooter.c_str(), "Description:<br/>\n<br/>\n<br/>\n</body></html>",
         {"QUORLEX: Database Information", "<h3>", "<table", "mailto:"}},
        {"WmlMinimal",
         {"<card id=\"info\" title=\"Database Information.\" newcontext=\"true\">\n",
          "</p>\n"
          "<p><b>Roe, Jane </b><br/></p>\n"
          "<p>Name:<br/>\nJane Roe<br/></p>\n",
          "<p>Description:<br/>\n<br/></p>\n"
          "<p><br/></p>\n"},
         "<p><br/></p>\n</card>\n</wml>\n", "<p><br/></p>\n</card>\n</wml>\n",
         {"QUORLEX: Database Information", "<h3>", "<table", "Return"}},
    };
    for (const PageTypeCase& c : cases) {
        for (const bool returnLink : {true, false}) {
            SCOPED_TRACE(std::string(c.pageType) + (returnLink ? " with" : " without") + " UrlReturnLink");
            // A fresh configuration for each round, so that neither the page type nor the Return
            // link of an earlier round carries over.
            Config config = headedConfig();
            config.setting(std::string("PageType:") + c.pageType);
            if (returnLink) {
                config.setting("UrlReturnLink:index.html");
            }
            const CgiResult result = information("Jane Roe", config);
            ASSERT_TRUE(result.exitedWith(0)) << result;
            EXPECT_IN_ORDER(result.out, c.fragments);
            // The response ends with the block, then the Return link when
            // the page type has one, then the footer.
            const std::string tail = returnLink ? c.tailWithReturnLink : c.tailWithout;
            // Taking the smaller size keeps the unsigned subtraction from wrapping when the
            // response is shorter than the expected ending. With an ending of 40 bytes and a
            // response of 10, the start is 10 - 10 = 0, and the comparison fails showing the whole
            // response instead of throwing.
            EXPECT_EQ(tail, result.out.substr(result.out.size() - std::min(tail.size(), result.out.size())));
            for (const std::string& fragment : c.absent) {
                EXPECT_TRUE(lacks(result.out, fragment));
            }
        }
    }
}

TEST(InformationPage, ValuesThatCannotBeShownLeaveTheirCellEmpty)
{
    Config config;
    // Adds a row titled Photo to the standard fields, so both entries below have a cell whose
    // value cannot be shown as text.
    config.field("field:jpegPhoto:F:F:Photo:photo:F:T:F:40:0::F");
    const CgiResult angle = information("Angle Value", config);
    // The row and its title stay although the cell is empty; a row left out would fail here.
    EXPECT_IN_ORDER(angle.out, {"<td>Angle Value</td>",
                                "<tr><td bgcolor=\"silver\" >Description:</td><td></td></tr>\n",
                                "<tr><td bgcolor=\"silver\" >Photo:</td><td></td></tr>\n"});
    const CgiResult photo = information("Bob Smithers", config);
    EXPECT_IN_ORDER(photo.out, {"<td>Bob Smithers</td>", "<tr><td bgcolor=\"silver\" >Photo:</td><td></td></tr>\n"});
    // The loop goes over pointers to spare copying both responses. No placeholder word may stand
    // in for the value that is left out.
    for (const CgiResult* result : {&angle, &photo}) {
        EXPECT_TRUE(lacks(result->out, "none"));
    }
    // A mail value spelled MAIL in the directory is plain text here.
    const CgiResult mail = information("John Smith", config);
    EXPECT_IN_ORDER(mail.out, {"<tr><td bgcolor=\"silver\" >E-mail:</td><td>john.smith@example.org</td></tr>\n"});
    EXPECT_TRUE(lacks(mail.out, "mailto:"));
}

TEST(InformationPage, DialLinkCarriesTheEmptyTitleWhenTheRecordAsks)
{
    // The text stops right after the target, before the tag is closed, so each case can add its
    // own ending: a title attribute or the bare bracket. The number is shown as stored, while the
    // target holds +15551234567 without blanks, parentheses and hyphen.
    const std::string dial = "+1 (555) 123-4567 [<a href=\"wtai://wp/mc;+15551234567\"";
    Config titled;
    titled.setting("WtaiAttribute:telephoneNumber:T:T:F");
    EXPECT_IN_ORDER(information("John Smith", titled).out,
                    {"Telephone:</td><td>" + dial + " title=\"\">Dial</a>]</td></tr>\n"});
    Config untitled;
    // Differs from the record above in the second flag alone, so the title is all that may change.
    // With the last flag off in both, the cell ends after Dial and no Add link follows.
    untitled.setting("WtaiAttribute:telephoneNumber:T:F:F");
    EXPECT_IN_ORDER(information("John Smith", untitled).out, {"Telephone:</td><td>" + dial + ">Dial</a>]</td></tr>\n"});
}

TEST(InformationPage, KeyIsMatchedLiterally)
{
    Config config;
    config.setting("UrlReturnLink:index.html");
    const CgiResult star = information("Star*Man", config);
    // One table means one entry. Read as a wildcard, the star would also let in any cn that starts
    // with Star and ends with Man.
    EXPECT_EQ(1u, occurrences(star.out, "<table"));
    EXPECT_IN_ORDER(star.out, {"<td>Star*Man</td>", kReturnLink});
    // A bare parenthesis is part of the LDAP filter syntax, so it has to be escaped for the search
    // to find this entry at all.
    const CgiResult paren = information("Paren (Left", config);
    EXPECT_EQ(1u, occurrences(paren.out, "<table"));
    EXPECT_IN_ORDER(paren.out, {"<td>Paren (Left</td>", kReturnLink});
    // "*" alone would match every entry as a wildcard: no block at all.
    const CgiResult none = information("*", config);
    // The heading runs straight into the Return link within one fragment, which leaves no room for
    // a block between them.
    EXPECT_IN_ORDER(none.out, {"QUORLEX: Database Information</h1>\n" + std::string(kReturnLink) + "</body></html>"});
}

TEST(InformationPage, EntriesSharingTheCnGiveOneBlockEach)
{
    Config config = headedConfig();
    config.setting("UrlReturnLink:index.html");
    const CgiResult result = information("Pat Lee", config);
    EXPECT_EQ(2u, occurrences(result.out, "<h3>Lee, Pat </h3>"));
    EXPECT_EQ(2u, occurrences(result.out, "</table>\n"));
    // Each entry is looked for on its own, since a directory promises no order of results. Either
    // block may come first, but the Return link has to follow both.
    EXPECT_IN_ORDER(result.out, {"<td>Pat Lee in People</td>", kReturnLink});
    EXPECT_IN_ORDER(result.out, {"<td>Pat Lee in Staff</td>", kReturnLink});
}

TEST(InformationPage, DirectoryValuesAreEscaped)
{
    Config config = headedConfig();
    // Makes the web page value a candidate for a link with no prefix before it. Without this
    // record the value would be plain text anyway, and the check for a script target would prove
    // nothing.
    config.setting("UrlAttribute:labeledURI:F::");
    const CgiResult mallory = information("Mallory Hax", config);
    // The given name enters the page twice, in the heading and in its own cell, and has to be
    // escaped in both places.
    EXPECT_IN_ORDER(mallory.out, {"<h3>Hax, Mal&lt;i&gt;lory&lt;/i&gt; </h3>",
                                  "Given name:</td><td>Mal&lt;i&gt;lory&lt;/i&gt;</td>",
                                  "Web page:</td><td>javascript:alert(1)</td>",
                                  "Description:</td><td>Nice &lt;script&gt;alert(1)&lt;/script&gt; day</td>"});
    // The ordered fragments cover only the places they name; these checks cover the whole
    // response, so an unescaped copy elsewhere fails too.
    EXPECT_TRUE(lacks(mallory.out, "<script>"));
    EXPECT_TRUE(lacks(mallory.out, "<i>lory"));
    EXPECT_TRUE(lacks(mallory.out, "href=\"javascript"));
    const CgiResult sean = information("Sean O'Hara", config);
    EXPECT_IN_ORDER(sean.out, {"<h3>O&#39;Hara, Sean </h3>", "Name:</td><td>Sean O&#39;Hara</td>",
                               "Description:</td><td>Says &quot;hello&quot; &amp; waves</td>"});
}

} // namespace
} // namespace quorlex::test
