// The modify form against the test directory: layout per page type, the
// bind identity inputs, which fields get an input, fields the form cannot
// show whole, and directory values escaped in the inputs.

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
    Config config;
    // A count of 2 with the comma after the first name turns the surname and given name into the
    // heading "Roe, Jane " for Jane Roe. The trailing space belongs to the heading, so the layouts
    // below expect it too.
    config.setting("InfoDisplayNumberOfConcatenationAttributes:2").setting("InfoDisplayCommaAfterAttributeNumber:1");
    return config;
}

// Sends the key and domain as an encoded GET query and returns the whole run. The configuration is
// taken as text, which a Config converts to, so a test can also pass text it has edited. A test
// that renames the domain in that text has to pass the same name here, because the default still
// asks for Config::domain.
CgiResult modifyForm(const std::string& key, const std::string& config, const std::string& domain = Config::domain)
{
    return get(form({{"quorlexdomain", domain}, {"createupdateform", key}}), config);
}

// Jane Roe's rows, the same on every page type.
const char* const kJaneRows =
    "<tr><td>Surname:</td><td><input type=\"text\" name=sn size=\"30\" value=\"Roe\">"
    "<input type=\"hidden\" name=\"shown_sn\" value=\"Roe\"></td></tr>\n"
    "<tr><td>Given name:</td><td><input type=\"text\" name=givenName size=\"30\" value=\"Jane\">"
    "<input type=\"hidden\" name=\"shown_givenName\" value=\"Jane\"></td></tr>\n"
    "<tr><td>E-mail:</td><td><input type=\"text\" name=mail size=\"40\" value=\"jane.roe@example.org\">"
    "<input type=\"hidden\" name=\"shown_mail\" value=\"jane.roe@example.org\"></td></tr>\n"
    "<tr><td>Telephone:</td><td><input type=\"text\" name=telephoneNumber size=\"20\" value=\"+1 555 0100\">"
    "<input type=\"hidden\" name=\"shown_telephoneNumber\" value=\"+1 555 0100\"></td>"
    "</tr>\n"
    "<tr><td>Street:</td><td><input type=\"text\" name=street size=\"40\" value=\"1 Elm Street\">"
    "<input type=\"hidden\" name=\"shown_street\" value=\"1 Elm Street\"></td></tr>\n"
    "<tr><td>City:</td><td><input type=\"text\" name=l size=\"30\" value=\"Springfield\">"
    "<input type=\"hidden\" name=\"shown_l\" value=\"Springfield\"></td></tr>\n"
    "<tr><td>State:</td><td><input type=\"text\" name=st size=\"10\" value=\"IL\">"
    "<input type=\"hidden\" name=\"shown_st\" value=\"IL\"></td></tr>\n"
    "<tr><td>Postal code:</td><td><input type=\"text\" name=postalCode size=\"10\" value=\"62701\">"
    "<input type=\"hidden\" name=\"shown_postalCode\" value=\"62701\"></td></tr>\n"
    "<tr><td>Country:</td><td><input type=\"text\" name=c size=\"4\" value=\"US\">"
    "<input type=\"hidden\" name=\"shown_c\" value=\"US\"></td></tr>\n"
    "<tr><td>Web page:</td><td><input type=\"text\" name=labeledURI size=\"40\" "
    "value=\"http://www.example.org/~jane Jane&#39;s page\">"
    "<input type=\"hidden\" name=\"shown_labeledURI\" value=\"http://www.example.org/~jane Jane&#39;s page\"></td></tr>\n"
    // Jane has no description: an empty input.
    "<tr><td>Description:</td><td><input type=\"text\" name=description size=\"40\">"
    "<input type=\"hidden\" name=\"shown_description\" value=\"\"></td></tr>\n";

// Holds Jane Roe's DN and cn literally and assumes the default bind inputs, a password and no
// admin id. It therefore fits only a form for her under a configuration that leaves those switches
// alone.
const char* const kFormEnd =
    "<br>Password: <INPUT type=\"password\" name=\"updatepassword\">\n"
    "  <input type=\"submit\" value=\"Update User Data\">\n"
    "<input type=\"hidden\" name=\"entrydn\" value=\"cn=Jane Roe,ou=People,dc=example,dc=org\">\n"
    "<input type=\"hidden\" name=\"ldapcn\" value=\"Jane Roe\">\n"
    "</form>\n";

// Ends without a newline because the table's opening tag follows on the same line.
// LayoutPerPageType joins the two directly, and the shared cn test counts this text to count the
// forms.
const char* const kFormStart = "<form method=\"post\" action=\"/cgi-bin/quorlex.cgi\">\n"
                               "<input type=\"hidden\" name=\"quorlexdomain\" value=\"test\">";

// One expected page in pieces. The test joins them as beforeForm, kFormStart, tableOpening,
// kJaneRows, tableClosing, kFormEnd and afterForm, so each piece must bring its own line breaks.
// The fragments in absent are looked for in the whole output, not just in the compared part.
struct PageTypeCase {
    const char* pageType;
    std::string beforeForm;  // from the page heading to the form
    std::string tableOpening;
    std::string tableClosing;
    std::string afterForm;   // to the end of the response
    std::vector<std::string> absent;
};

TEST(ModifyForm, WmlCardHoldsTheInputsAndPostsTheFormsKeys)
{
    // The card's own layout; what it posts is tested in wml_cards_test.
    Config config = headedConfig();
    // The standard fields are dropped so that the four below are the whole form, which keeps the
    // expected card short enough to compare in full.
    config.setting("PageType:WmlMinimal").clearFields();
    // The last flag before the width decides whether a field is offered for change. It is T for sn
    // and telephoneNumber, which get a line on the card, and F for givenName, which appears in the
    // heading "Smithson, Anna" but gets no input.
    config.field("field:cn:F:F:Name:name:T:T:F:30:0::F")
        .field("field:sn:F:F:Surname:surname:T:T:T:30:0::F")
        .field("field:givenName:F:F:Given name:given:T:T:F:30:0::F")
        .field("field:telephoneNumber:F:F:Telephone:phone:T:T:T:20:0::F");
    const CgiResult result = modifyForm("Anna Smithson", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Everything before the page heading is cut off. If the heading is missing, find gives npos
    // and substr throws, so the test fails here instead of comparing the wrong text.
    const std::string tail = result.body().substr(result.body().find("<p><b>"));
    // The text searched for is seven characters long, so adding 6 lands on its last one, the q.
    // The tag then runs from that q up to the first underscore: for a name of the form q12_1 it
    // would be q12. It is read from the response because the test does not know its value in
    // advance.
    const std::size_t tag = tail.find("name=\"q") + 6;
    const std::string v = tail.substr(tag, tail.find('_', tag) - tag); // the variables' tag
    // The comparison runs to the end of the deck, so an extra input or postfield would fail it.
    // Anna has two telephone numbers, so that line has neither a variable nor a postfield, and
    // Surname alone takes a numbered variable, _1. The name of the do element reuses the tag
    // without its leading q.
    EXPECT_EQ("<p><b>QUORLEX: Modify database entry</b></p>\n<p>\nSmithson, Anna <br/>\n"
              "Surname: <input type=\"text\" name=\"" + v + "_1\" value=\"Smithson\"/><br/>\n"
              "Telephone: (not editable here)<br/>\n"
              "Password: <input type=\"password\" name=\"" + v + "_pw\"/><br/>\n"
              "<do type=\"accept\" name=\"update" + v.substr(1) + "\" label=\"Update User Data\">\n"
              "<go method=\"post\" href=\"/cgi-bin/quorlex.cgi\">\n"
              "<postfield name=\"quorlexdomain\" value=\"test\"/>\n"
              "<postfield name=\"sn\" value=\"$(" + v + "_1)\"/>\n"
              "<postfield name=\"shown_sn\" value=\"Smithson\"/>\n"
              "<postfield name=\"updatepassword\" value=\"$(" + v + "_pw)\"/>\n"
              "<postfield name=\"entrydn\" value=\"cn=Anna Smithson,ou=People,dc=example,dc=org\"/>\n"
              "<postfield name=\"ldapcn\" value=\"Anna Smithson\"/>\n"
              "</go>\n</do>\n</p>\n</card>\n</wml>\n",
              tail);
}

TEST(ModifyForm, LayoutPerPageType)
{
    // Both page types share the form's start, Jane's rows and the form's end; what differs is the
    // frame around them. HtmlMinimal writes the name without a heading element and has no list or
    // font wrapper, which its absent fragments confirm.
    const PageTypeCase cases[] = {
        {"HtmlExtra",
         "<h1>QUORLEX: Modify database entry</h1>\n<h3>Roe, Jane </h3><dl><dd>\n<font size=-1>\n",
         "<table cellspacing=\"2\" cellpadding=\"2\" >\n", "</table></p>\n", "</font>\n</dl>\n</body></html>", {}},
        {"HtmlMinimal", "<h1>QUORLEX: Modify database entry</h1>\nRoe, Jane ", "<table>\n", "</table></p>\n",
         "</body></html>", {"<h3>", "<dl>", "<font"}},
    };
    for (const PageTypeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        Config config = headedConfig();
        config.setting(std::string("PageType:") + c.pageType);
        const CgiResult result = modifyForm("Jane Roe", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        const std::string page = c.beforeForm + kFormStart + c.tableOpening + kJaneRows + c.tableClosing +
                                 kFormEnd + c.afterForm;
        // The expected page is compared with the same number of characters at the end of the
        // output, so the response header and page head are left out. The min keeps the unsigned
        // subtraction from wrapping: with 500 characters expected and 400 written, the position is
        // 0 and the comparison fails with a readable difference.
        const std::size_t at = result.out.size() - std::min(page.size(), result.out.size());
        EXPECT_EQ(page, result.out.substr(at));
        for (const std::string& fragment : c.absent) {
            EXPECT_TRUE(lacks(result.out, fragment));
        }
    }
}

// The settings are added to an otherwise default configuration. The inputs are the exact text
// expected between the table and the submit button, and an empty string means that nothing may
// stand there.
struct BindInputCase {
    std::vector<std::string> settings;
    const char* inputs; // between the table and the submit button
};

TEST(ModifyForm, BindInputsFollowTheDomainsSwitches)
{
    const char* const password = "<br>Password: <INPUT type=\"password\" name=\"updatepassword\">\n";
    // UpdateDnInput brings the admin id input and UpdatePassword:F removes the password one, each
    // on its own. The default DN fills the admin id but does not create it, as the last case
    // shows. With UpdateDefaultDisplayDn:F the input has no value attribute at all, whereas a
    // missing default DN leaves an empty one.
    const BindInputCase cases[] = {
        {{}, password},
        {{"UpdateDnInput:T", "DefaultDisplayDn:cn=admin,dc=example,dc=org"},
         "<br>Admin Id: <input type=\"text\" name=\"updatebinddn\" value=\"cn=admin,dc=example,dc=org\">\n"
         "<br>Password: <INPUT type=\"password\" name=\"updatepassword\">\n"},
        {{"UpdateDnInput:T", "UpdatePassword:F"},
         "<br>Admin Id: <input type=\"text\" name=\"updatebinddn\" value=\"\">\n"},
        {{"UpdateDnInput:T", "UpdateDefaultDisplayDn:F", "DefaultDisplayDn:cn=admin,dc=example,dc=org"},
         "<br>Admin Id: <input type=\"text\" name=\"updatebinddn\">\n"
         "<br>Password: <INPUT type=\"password\" name=\"updatepassword\">\n"},
        {{"UpdatePassword:F", "DefaultDisplayDn:cn=admin,dc=example,dc=org"}, ""},
    };
    for (const BindInputCase& c : cases) {
        Config config;
        std::string trace;
        for (const std::string& line : c.settings) {
            config.setting(line);
            trace += line + " ";
        }
        SCOPED_TRACE(trace);
        const CgiResult result = modifyForm("Jane Roe", config);
        // The end of the table, the inputs and the submit button form one fragment, so they must
        // follow each other without a gap. Split into several fragments, the check could miss an
        // unexpected input between them.
        EXPECT_IN_ORDER(result.out, {std::string("</tr>\n</table></p>\n") + c.inputs +
                                     "  <input type=\"submit\" value=\"Update User Data\">\n"
                                     "<input type=\"hidden\" name=\"entrydn\""});
    }
}

TEST(ModifyForm, KeyFieldIsNeverOfferedAndNoNameHeadingWithoutNames)
{
    Config config;
    // The key field cn carries the same edit flag T as sn and must still get no input, while
    // givenName is left out because its flag is F. The width 25 for sn differs from the usual 30,
    // so the size in the expected input must come from this record.
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:T:30:0::F")
        .field("field:sn:F:T:Surname:surname:T:T:T:25:0::F")
        .field("field:givenName:F:T:Given name:given:T:T:F:30:0::F");
    const CgiResult result = modifyForm("Jane Roe", config);
    EXPECT_IN_ORDER(result.out,
                    {"<h1>QUORLEX: Modify database entry</h1>\n<dl><dd>\n<font size=-1>\n", kFormStart,
                     "<table cellspacing=\"2\" cellpadding=\"2\" >\n"
                     "<tr><td>Surname:</td><td><input type=\"text\" name=sn size=\"25\" value=\"Roe\">"
                     "<input type=\"hidden\" name=\"shown_sn\" value=\"Roe\"></td></tr>\n"
                     "</table></p>\n",
                     "<input type=\"hidden\" name=\"ldapcn\" value=\"Jane Roe\">\n"});
    // Inputs for fields write the attribute name without quotes, while the hidden ones quote
    // theirs. This check therefore finds an input for cn and does not trip over the quoted name of
    // ldapcn.
    EXPECT_TRUE(lacks(result.out, "name=cn"));
    EXPECT_TRUE(lacks(result.out, "name=givenName"));
    EXPECT_TRUE(lacks(result.out, "<h3>"));
}

struct NotEditableCase {
    const char* key;
    const char* label;
    const char* attribute;
};

TEST(ModifyForm, FieldsTheFormCannotShowWholeGetNoInput)
{
    Config config;
    // The photo is marked as editable, so when Bob gets no input for it the reason lies in his
    // value and not in the field's settings.
    config.field("field:jpegPhoto:F:F:Photo:photo:F:F:T:40:0::F");
    const NotEditableCase cases[] = {
        {"Anna Smithson", "Telephone", "telephoneNumber"}, // two values
        {"Bob Smithers", "Photo", "jpegPhoto"},            // binary
        {"Angle Value", "Description", "description"},     // one value that is not displayable
        {"Colon Value", "Description", "description"},     // a plain value and one that is not
    };
    for (const NotEditableCase& c : cases) {
        SCOPED_TRACE(c.key);
        const CgiResult result = modifyForm(c.key, config);
        // The row and its label stay, with a note in place of the input. The trailing space in the
        // next check ends the attribute name, as it does in a real input tag.
        EXPECT_IN_ORDER(result.out, {std::string("<tr><td>") + c.label + ":</td><td>(not editable here)</td></tr>\n"});
        EXPECT_TRUE(lacks(result.out, std::string("name=") + c.attribute + " "));
    }
    // Bob's single telephone number stays editable; Anna lacks a photo and
    // gets an empty input for it.
    EXPECT_IN_ORDER(modifyForm("Bob Smithers", config).out,
                    {"<input type=\"text\" name=telephoneNumber size=\"20\" value=\"+1 555 0103\">"});
    EXPECT_IN_ORDER(modifyForm("Anna Smithson", config).out,
                    {"<tr><td>Photo:</td><td><input type=\"text\" name=jpegPhoto size=\"40\">"
                     "<input type=\"hidden\" name=\"shown_jpegPhoto\" value=\"\"></td></tr>\n"});
}

TEST(ModifyForm, KeyIsMatchedLiterallyAndSharedCnGivesOneFormEach)
{
    // A key with an asterisk finds the one entry spelled that way, and a lone asterisk finds none.
    // Were the key used as a search pattern, the second request would give a form for other
    // entries as well.
    const Config config;
    const CgiResult star = modifyForm("Star*Man", config);
    EXPECT_EQ(1u, occurrences(star.out, "<form "));
    EXPECT_IN_ORDER(star.out, {"value=\"cn=Star*Man,ou=People,dc=example,dc=org\">\n", "value=\"Star*Man\">\n"});
    EXPECT_TRUE(lacks(modifyForm("*", config).out, "<form "));
    const CgiResult pat = modifyForm("Pat Lee", config);
    EXPECT_EQ(2u, occurrences(pat.out, kFormStart));
    EXPECT_EQ(2u, occurrences(pat.out, "<input type=\"hidden\" name=\"ldapcn\" value=\"Pat Lee\">\n</form>\n"));
    // Two entries share this cn, one directly under People and one under Staff, and the DN is what
    // tells their forms apart. The DNs are checked in separate calls so that the test does not
    // depend on which entry comes first.
    EXPECT_IN_ORDER(pat.out, {"name=\"entrydn\" value=\"cn=Pat Lee,ou=People,dc=example,dc=org\">\n"});
    EXPECT_IN_ORDER(pat.out, {"name=\"entrydn\" value=\"cn=Pat Lee,ou=Staff,ou=People,dc=example,dc=org\">\n"});
}

TEST(ModifyForm, DirectoryAndRequestValuesAreEscapedInTheInputs)
{
    // The heading counts as a place of its own where directory values are written, so this request
    // uses the configuration that shows names. The same given name must be escaped there and again
    // in its input.
    const CgiResult mallory = modifyForm("Mallory Hax", headedConfig());
    EXPECT_IN_ORDER(mallory.out,
                    {"<h3>Hax, Mal&lt;i&gt;lory&lt;/i&gt; </h3>",
                     "<input type=\"text\" name=givenName size=\"30\" value=\"Mal&lt;i&gt;lory&lt;/i&gt;\">",
                     "<input type=\"text\" name=description size=\"40\" "
                     "value=\"Nice &lt;script&gt;alert(1)&lt;/script&gt; day\">"});
    EXPECT_TRUE(lacks(mallory.out, "<script>"));
    EXPECT_TRUE(lacks(mallory.out, "<i>lory"));

    const CgiResult sean = modifyForm("Sean O'Hara", Config());
    EXPECT_IN_ORDER(sean.out, {"name=sn size=\"30\" value=\"O&#39;Hara\">",
                               "name=description size=\"40\" value=\"Says &quot;hello&quot; &amp; waves\">",
                               "<input type=\"hidden\" name=\"entrydn\" "
                               "value=\"cn=Sean O&#39;Hara,ou=People,dc=example,dc=org\">\n"
                               "<input type=\"hidden\" name=\"ldapcn\" value=\"Sean O&#39;Hara\">\n"});

    // The domain name comes from the request.
    const std::string domain = "x\"><b>&'";
    std::string text = Config().text();
    // START:test is ten characters long, and replacing it renames the section to the domain the
    // request asks for. The new name holds a double quote, angle brackets, an ampersand and a
    // single quote, so each of these must come back as a reference in the hidden input.
    text.replace(text.find("START:test"), 10, "START:" + domain);
    const CgiResult odd = modifyForm("Jane Roe", text, domain);
    EXPECT_IN_ORDER(odd.out, {"<input type=\"hidden\" name=\"quorlexdomain\" value=\"x&quot;&gt;&lt;b&gt;&amp;&#39;\">"});
    EXPECT_TRUE(lacks(odd.out, "<b>"));
}

} // namespace
} // namespace quorlex::test
