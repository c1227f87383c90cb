// A field whose attribute holds several values shows every value that can be
// shown, in directory order, in result rows and on information pages of
// every page type, each with its own link; the map link and the sort keep
// one value per field. (The vCard's lines per value: vcard_readers_test;
// the trigger data's one value: trigger_test.)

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

// Both page tests build their configuration here and vary the page type alone, so a difference
// between two expected texts comes from the page type and not from the fields or settings.
Config severalValuesConfig(const std::string& pageType)
{
    Config config;
    // The standard fields are dropped first, because the expected rows list their cells in the
    // order of these lines: surname, mail, telephone, web, about. The cn field has no cell in
    // those rows, but its value is the key of the information page.
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0:FN:F")
        .field("field:sn:F:F:Surname:surname:T:T:T:30:0:N:F")
        .field("field:mail:F:F:E-mail:mail:T:T:T:30:0:EMAIL:F")
        .field("field:telephoneNumber:T:T:Telephone:phone:T:T:T:30:0:TEL:F")
        .field("field:labeledURI:F:F:Web:web:T:T:T:30:0:URL:F")
        .field("field:description:F:F:About:about:T:T:T:30:0:NOTE:F");
    // The switches set to F keep further links out of the row, whose expected text ends right
    // after the map cell. "Home" and "Map" are the link texts the tests look for.
    config.setting("PageType:" + pageType)
        .setting("InfoDisplayNumberOfConcatenationAttributes:1")
        .setting("UpdateModify:F")
        .setting("DisplayVcard:F")
        .setting("DisplayFullInfoLink:F")
        .setting("AllowURLAccess:F")
        .setting("WtaiAttribute:telephoneNumber:T:F:F")
        .setting("UrlAttribute:labeledURI:F::Home")
        .setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street");
    return config;
}

// GoogleTest builds a new fixture object for each test, so each one searches for an entry of its
// own, under its own unique name.
class SeveralValues : public ::testing::Test {
protected:
    // Values stored out of alphabetical order, so that directory order shows.
    SeveralValues()
        : cn(uniqueName("Several Values")), sn(cn.substr(cn.rfind(' ') + 1)),
          person(ScratchEntry::person(cn, {{"mail", "b.one@example.org"},
                                           {"mail", "a.two@example.org"},
                                           {"telephoneNumber", "+1 555 0302"},
                                           {"telephoneNumber", "+1 555 0301"},
                                           {"labeledURI", "http://two.example.org/"},
                                           {"labeledURI", "http://one.example.org/"},
                                           {"description", "Zeta"},
                                           {"description", ":not shown"},
                                           {"description", "Alpha"},
                                           {"l", "First City"},
                                           {"l", "Second City"},
                                           {"postalCode", "12345"}}))
    {
    }

    // The checks stand here and not in the constructor because ASSERT macros need a function
    // returning void; a fatal failure here also skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(person.added());
        // LDAP promises no order among the values of an attribute. Reading the numbers back shows
        // that the directory kept the order given, so that a reordering server is not mistaken for
        // a rendering error.
        ASSERT_EQ((std::vector<std::string>{"+1 555 0302", "+1 555 0301"}),
                  Directory::fixture().values(person.dn(), "telephoneNumber"));
    }

    // Members are initialised in the order of declaration: sn is cut from cn and person is built
    // from cn, so cn has to stay first. With a cn of "Several Values x7", sn is "x7".
    const std::string cn;
    const std::string sn;
    const ScratchEntry person;
};

// {br} stands for the line break between values, which each page type writes in its own way;
// separated() puts in the right one.
const char* const kMails = "<a href=\"mailto:b.one@example.org\">b.one@example.org</a>{br}"
                           "<a href=\"mailto:a.two@example.org\">a.two@example.org</a>";
// The shown number keeps its spaces while the link drops them: "+1 555 0302" dials +15550302.
const char* const kPhones = "+1 555 0302 [<a href=\"wtai://wp/mc;+15550302\">Dial</a>]{br}"
                            "+1 555 0301 [<a href=\"wtai://wp/mc;+15550301\">Dial</a>]";
const char* const kWebPages = "<a href=\"http://two.example.org/\">Home</a>{br}<a href=\"http://one.example.org/\">Home</a>";
// The entry has three descriptions. The one starting with a colon is left out together with its
// line break, so no empty line remains between the other two.
const char* const kAbout = "Zeta{br}Alpha";

std::string separated(const std::string& text, const std::string& separator)
{
    std::string out = text;
    // The search resumes where the replacement begins, so a separator that itself contained {br}
    // would never let the loop end.
    for (std::size_t at = out.find("{br}"); at != std::string::npos; at = out.find("{br}", at)) {
        out.replace(at, 4, separator);
    }
    return out;
}

TEST_F(SeveralValues, ResultRowShowsEveryValueInDirectoryOrder)
{
    // The search matches the second number; the row shows both.
    const std::string map = "<a href=\"http://maps.google.com/lochp?hl=en&tab=wl&q=Second+City%2012345\">Map</a>";
    const CgiResult extra = search("phone", "555 0301", severalValuesConfig("HtmlExtra"));
    // The row is a single expected string, so an extra cell, value or link anywhere inside it
    // fails the test. The map query takes the second city, not the first.
    EXPECT_IN_ORDER(extra.out, {"<tr><td>" + sn + " </td><td>" + separated(kMails, "<br>") + "</td><td>" +
                                separated(kPhones, "<br>") + "</td><td>" + separated(kWebPages, "<br>") +
                                "</td><td>" + separated(kAbout, "<br>") + "</td><td>" + map + "</td></tr>\n"});

    const CgiResult minimal = search("phone", "555 0301", severalValuesConfig("HtmlMinimal"));
    // Values are parted by <br> but fields by <br />, so the two kinds of break stay
    // distinguishable. The expected text stops after the telephone field.
    EXPECT_IN_ORDER(minimal.out, {sn + " <br />" + separated(kMails, "<br>") + "<br />" +
                                  separated(kPhones, "<br>") + "<br />"});

    const CgiResult wml = search("phone", "555 0301", severalValuesConfig("WmlMinimal"));
    // WML is XML, so the ampersands in the map address are written as &amp; and the HTML map text
    // above cannot be reused.
    EXPECT_IN_ORDER(wml.out, {"<p><big>" + sn + " </big></p><p>" + separated(kMails, "<br/>") + "</p><p>" + separated(kPhones, "<br/>") +
                              "</p><p>" + separated(kWebPages, "<br/>") + "</p><p>" + separated(kAbout, "<br/>") +
                              "</p><p><a href=\"http://maps.google.com/lochp?hl=en&amp;tab=wl&amp;q=Second+City%2012345\">"
                              "Map</a></p>"});
}

TEST_F(SeveralValues, InformationPageShowsEveryValueInDirectoryOrder)
{
    const auto information = [&](const std::string& pageType) {
        return get(form({{"quorlexdomain", Config::domain}, {"info", cn}}), severalValuesConfig(pageType)).out;
    };
    // Mail values are text on this page.
    const std::string mails = "b.one@example.org{br}a.two@example.org";
    const std::string extra = information("HtmlExtra");
    // The lines are separate strings here, so other lines of the page may stand between them;
    // telephone and web values keep their links.
    EXPECT_IN_ORDER(extra, {"<tr><td bgcolor=\"silver\" >E-mail:</td><td>" + separated(mails, "<br>") + "</td></tr>\n",
                            "<tr><td bgcolor=\"silver\" >Telephone:</td><td>" + separated(kPhones, "<br>") +
                                "</td></tr>\n",
                            "<tr><td bgcolor=\"silver\" >Web:</td><td>" + separated(kWebPages, "<br>") + "</td></tr>\n",
                            "<tr><td bgcolor=\"silver\" >About:</td><td>" + separated(kAbout, "<br>") + "</td></tr>\n"});
    const std::string wml = information("WmlMinimal");
    // In WML a break follows the label and another follows the last value, in addition to those
    // between values.
    EXPECT_IN_ORDER(wml, {"<p>E-mail:<br/>\n" + separated(mails, "<br/>") + "<br/></p>\n",
                          "<p>Telephone:<br/>\n" + separated(kPhones, "<br/>") + "<br/></p>\n",
                          "<p>Web:<br/>\n" + separated(kWebPages, "<br/>") + "<br/></p>\n",
                          "<p>About:<br/>\n" + separated(kAbout, "<br/>") + "<br/></p>\n"});
}

TEST(SeveralValuesSort, ListingOrderStaysByTheFirstValues)
{
    // Showing every value changes nothing in the order: the listing sorts
    // by the SortResultsBy values as the directory hands them over, first
    // value first ("b" before "c", although "a" is the smallest).
    const std::string tag = uniqueName("Sorted Values");
    // Both entries share this surname, so one search lists the two together.
    const std::string sn = tag.substr(tag.rfind(' ') + 1);
    const ScratchEntry several =
        ScratchEntry::person("one " + tag, {{"sn", sn}, {"description", "c"}, {"description", "a"}});
    const ScratchEntry single = ScratchEntry::person("two " + tag, {{"sn", sn}, {"description", "b"}});
    const Config config = Config().setting("SortResultsBy:description");
    // Sorting by name, or by the smallest description ("a"), would put "one" first, so this order
    // can't come about by either of those.
    EXPECT_EQ(listedKeys(search("surname", sn, config).out), (std::vector<std::string>{"two " + tag, "one " + tag}));
}

} // namespace
} // namespace quorlex::test
