// The attribute value writer, the WTAI writer, phone digits and the
// directory and mail links, against one domain configuration that holds
// every link record the cases need.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ConfigFile.h"
#include <unistd.h>

#include "PreparedRequest.h"
#include "render/AttributeLinks.h"

namespace {

// Record order matters: the first record for an attribute is the one used.
const char* const kConfiguration =
    "program:quorlex\n"
    "version:1.10\n"
    "START:test\n"
    "LdapServer:ldap.example.org\n"
    "UrlAttribute:labeledURI:T::\n"
    "UrlAttribute:labeledURI:F:never.example.org/:Never\n"
    "UrlAttribute:homePage:T:www.example.org/people/:Home\n"
    "UrlAttribute:seeAlso:F::<b>See</b>\n"
    "ImgAttribute:seeAlso:T:images.example.org/:Image\n"
    "ImgAttribute:jpegPhoto:T:photos.example.org/:\n"
    "ImgAttribute:photo:F::A <b>face</b>\n";

// A request of the domain for each case, which collects what the case
// writes.
class AttributeLinks : public ::testing::Test {
protected:
    const Request& request() { return prepared.request(); }
    std::string output() { return prepared.output(); }

    quorlex::test::PreparedRequest prepared{kConfiguration};
};

struct ValueCase {
    const char* attribute;
    const char* value;
    const char* expected;
};

TEST_F(AttributeLinks, ValueWriterChoosesLinkImageOrText)
{
    const ValueCase cases[] = {
        // http prefix, no target prefix, empty link text token: "Link".
        {"labeledURI", "www.example.org/jane", "<a href=\"http://www.example.org/jane\">Link</a>"},
        {"homePage", "jane", "<a href=\"http://www.example.org/people/jane\">Home</a>"},
        // A link record wins over an image record; its link text is markup.
        {"seeAlso", "cn=jane", "<a href=\"cn=jane\"><b>See</b></a>"},
        // An empty alt text writes no alt attribute.
        {"jpegPhoto", "jane.jpg", "<img src=\"http://photos.example.org/jane.jpg\">"},
        {"photo", "jane.png", "<img src=\"jane.png\" alt=\"A <b>face</b>\">"},
        // Record names match with their letter case.
        {"LabeledURI", "www.example.org/jane", "www.example.org/jane"},
        {"cn", "Jane Roe", "Jane Roe"},
        // Names that only look like script schemes stay links.
        {"labeledURI", "javascript.example.org/", "<a href=\"http://javascript.example.org/\">Link</a>"},
        {"seeAlso", "www.example.org/data:x", "<a href=\"www.example.org/data:x\"><b>See</b></a>"},
    };
    for (const ValueCase& c : cases) {
        writeAttributeValue(request(), c.attribute, c.value);
        EXPECT_EQ(output(), c.expected) << c.attribute << " " << c.value;
    }
}

TEST_F(AttributeLinks, ValueWriterEscapesDirectoryValues)
{
    const ValueCase cases[] = {
        {"cn", "<script>alert(\"x\")</script> & 'y'",
         "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;y&#39;"},
        {"labeledURI", "x\"><script>alert(1)</script>&a='1'",
         "<a href=\"http://x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;a=&#39;1&#39;\">Link</a>"},
        {"photo", "p.png\" onerror=\"alert(1)", "<img src=\"p.png&quot; onerror=&quot;alert(1)\" alt=\"A <b>face</b>\">"},
    };
    for (const ValueCase& c : cases) {
        writeAttributeValue(request(), c.attribute, c.value);
        EXPECT_EQ(output(), c.expected) << c.attribute << " " << c.value;
    }
}

TEST_F(AttributeLinks, ScriptTargetsAreWrittenAsText)
{
    const ValueCase cases[] = {
        {"seeAlso", "javascript:alert(\"x\")", "javascript:alert(&quot;x&quot;)"},
        {"seeAlso", "  JavaScript:alert(1)", "  JavaScript:alert(1)"},
        {"labeledURI", "JAVASCRIPT:alert(1)", "JAVASCRIPT:alert(1)"},
        {"homePage", "vbscript:msgbox(1)", "vbscript:msgbox(1)"},
        {"photo", " javascript:alert(1)", " javascript:alert(1)"},
        {"photo", "VBScript:msgbox(1)", "VBScript:msgbox(1)"},
        {"jpegPhoto", "data:image/svg+xml,<svg onload=alert(1)>", "data:image/svg+xml,&lt;svg onload=alert(1)&gt;"},
    };
    for (const ValueCase& c : cases) {
        writeAttributeValue(request(), c.attribute, c.value);
        EXPECT_EQ(output(), c.expected) << c.attribute << " " << c.value;
    }
}

TEST(PhoneDigits, LeavesOutHyphensParenthesesAndBlanksOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"+49 (0)30 123-456", "+49030123456"},
        {"555.123 4567", "555.1234567"},
        {"ext*12#", "ext*12#"},
        {"( - ) ", ""},
        {"", ""},
    };
    for (const auto& [text, digits] : cases) {
        EXPECT_EQ(phoneDigits(text), digits) << text;
    }
}

struct WtaiCase {
    WtaiAttribute record;
    const char* value;
    const char* position2;
    const char* position3;
    bool informationPage;
    const char* expected;
};

TEST_F(AttributeLinks, WtaiWriterWritesDialAndAddLinks)
{
    const WtaiAttribute all{"telephoneNumber", true, true, true};
    const WtaiCase cases[] = {
        {all, "+1 (555) 123-4567", "Roe", "Jane", false,
         " [<a href=\"wtai://wp/mc;+15551234567\">Dial</a>] [<a href=\"wtai://wp/ap;+15551234567;Roe%20Jane\">Add</a>]"},
        {all, "+1 (555) 123-4567", "Roe", "Jane", true,
         " [<a href=\"wtai://wp/mc;+15551234567\" title=\"\">Dial</a>]"
         " [<a href=\"wtai://wp/ap;+15551234567;Roe%20Jane\">Add</a>]"},
        // A domain without positions 2 and 3: the Add target ends with ";".
        {all, "555-0100", "", "", false,
         " [<a href=\"wtai://wp/mc;5550100\">Dial</a>] [<a href=\"wtai://wp/ap;5550100;\">Add</a>]"},
        // Title off: no title, not even on the information page.
        {{"mobile", true, false, false}, "555 0100", "Roe", "Jane", true, " [<a href=\"wtai://wp/mc;5550100\">Dial</a>]"},
        {{"pager", false, true, true}, "555 0100", "Roe", "", true, " [<a href=\"wtai://wp/ap;5550100;Roe\">Add</a>]"},
        {{"fax", false, true, false}, "555 0100", "Roe", "Jane", true, ""},
        // Directory values are escaped in both targets, the name encoded.
        {all, "1\"><script>", "O'Brien & <b>", "\"x\"", false,
         " [<a href=\"wtai://wp/mc;1&quot;&gt;&lt;script&gt;\">Dial</a>]"
         " [<a href=\"wtai://wp/ap;1&quot;&gt;&lt;script&gt;;O%27Brien%20%26%20%3Cb%3E%20%22x%22\">Add</a>]"},
        // The name parts are separated by one blank, encoded as any other
        // byte that a URI cannot carry.
        {{"pager", false, true, true}, "555", "Ingrid", "M", false, " [<a href=\"wtai://wp/ap;555;Ingrid%20M\">Add</a>]"},
        {{"pager", false, true, true}, "555", "", "Müller", false, " [<a href=\"wtai://wp/ap;555;M%C3%BCller\">Add</a>]"},
    };
    for (const WtaiCase& c : cases) {
        writeWtaiLinks(request(), c.record, c.value, c.position2, c.position3, c.informationPage);
        EXPECT_EQ(output(), c.expected) << c.record.attribute << " " << c.value;
    }
    // Each link of several values gets its own digits.
    writeWtaiLinks(request(), all, "555-0100", "Roe", "", false);
    writeWtaiLinks(request(), all, "555-0199", "Doe", "", false);
    EXPECT_EQ(output(), " [<a href=\"wtai://wp/mc;5550100\">Dial</a>] [<a href=\"wtai://wp/ap;5550100;Roe\">Add</a>]"
                        " [<a href=\"wtai://wp/mc;5550199\">Dial</a>] [<a href=\"wtai://wp/ap;5550199;Doe\">Add</a>]");
    // A directory value may hold a NUL byte: the name is encoded whole.
    writeWtaiLinks(request(), {"pager", false, true, true}, "555", std::string("Jo\0hn", 5), "Roe", false);
    EXPECT_EQ(output(), " [<a href=\"wtai://wp/ap;555;Jo%00hn%20Roe\">Add</a>]");
}

TEST_F(AttributeLinks, DirectoryLinkCarriesServerAndEscapedDn)
{
    EXPECT_EQ(directoryLinkOpening(request(), "cn=Jane Roe,ou=People,dc=example,dc=org"),
              "<a href=\"ldap://ldap.example.org/cn=Jane Roe,ou=People,dc=example,dc=org\">");
    EXPECT_EQ(directoryLinkOpening(request(), "cn=\"><script>x&y</script>'"),
              "<a href=\"ldap://ldap.example.org/cn=&quot;&gt;&lt;script&gt;x&amp;y&lt;/script&gt;&#39;\">");
    EXPECT_STREQ(kDirectoryLinkClosing, "</a>");
}

// A deck leaves out the bytes that are not UTF-8 once the separators are
// gone: a character split by a separator stays, a stray byte does not.
TEST(WtaiLinks, DeckDigitsDropTheSeparatorsFirst)
{
    quorlex::test::PreparedRequest deck{std::string(kConfiguration) + "PageType:WmlMinimal\n"};
    writeWtaiLinks(deck.request(), {"telephoneNumber", true, false, false}, "5\xC3-\xA9 $1 \xFF", "", "", false);
    EXPECT_EQ(deck.output(), " [<a href=\"wtai://wp/mc;5\xC3\xA9$$1\">Dial</a>]");
}

TEST(MailLink, EscapesTheValueInTargetAndText)
{
    std::string cell = "<td>";
    appendMailLink(cell, "a&b@x");
    EXPECT_EQ(cell, "<td><a href=\"mailto:a&amp;b@x\">a&amp;b@x</a>");
    EXPECT_EQ(mailLink("jane.roe@example.org"), "<a href=\"mailto:jane.roe@example.org\">jane.roe@example.org</a>");
    EXPECT_EQ(mailLink("j\"><script>'a'&b</script>@x"),
              "<a href=\"mailto:j&quot;&gt;&lt;script&gt;&#39;a&#39;&amp;b&lt;/script&gt;@x\">"
              "j&quot;&gt;&lt;script&gt;&#39;a&#39;&amp;b&lt;/script&gt;@x</a>");
}

} // namespace
