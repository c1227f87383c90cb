// Parts of the Html5 page type that need no directory: telephone and mail
// link targets, the colour rule and its contrast check, and the change
// records that result pages read.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ConfigFile.h"
#include "config/DomainSettings.h"
#include "html5/ChangeRecords.h"
#include "html5/Colours.h"
#include "html5/Document.h"
#include "html5/EntryMarkup.h"

namespace {

TEST(Html5Links, TelephoneTargetsKeepDigitsAndALeadingPlus)
{
    // Every digit is kept, so the 7 of "ext. 7" joins the number and gives 55501017. Spaces before
    // a "+" do not stop it from counting as leading, as the second case shows.
    const struct {
        const char* value;
        const char* target;
    } cases[] = {
        {"+1 (503) 555-0101", "+15035550101"},
        {"  +46 31 555 0132", "+46315550132"},
        {"0031-20 555 1234", "0031205551234"},
        {"555 0101 ext. 7", "55501017"},
        {"1+2", "12"},              // a "+" inside is no prefix
        {"+", ""},                  // no digit, no link
        {"call me", ""},
        {"+1\";javascript:x", "+1"}, // nothing but digits passes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(html5::telephoneTarget(c.value), c.target) << c.value;
    }
}

TEST(Html5Links, MailTargetsCannotAddHeaders)
{
    EXPECT_EQ(html5::mailTarget("ingrid.berg@example.com"), "mailto:ingrid.berg@example.com");
    EXPECT_EQ(html5::mailTarget("a+b_c-d@x.org"), "mailto:a+b_c-d@x.org");
    // In a mailto link "?" starts the header fields, and "&" and "=" part them. Percent-encoded,
    // they stay part of the address, and so do the line ends in the next case, where ü becomes its
    // two UTF-8 bytes, C3 and BC.
    EXPECT_EQ(html5::mailTarget("x@y.org?bcc=all@y.org&body=hi"), "mailto:x@y.org%3Fbcc%3Dall@y.org%26body%3Dhi");
    EXPECT_EQ(html5::mailTarget("j\xC3\xBC@x.de\r\nCc: z"), "mailto:j%C3%BC@x.de%0D%0ACc%3A%20z");
}

TEST(Html5Colours, ParsingAndContrast)
{
    ASSERT_TRUE(html5::parseHexColour("#fff"));
    ASSERT_TRUE(html5::parseHexColour("#0645AD"));
    // These fail by a missing "#", a wrong number of digits, a digit beyond f, or text after the
    // digits. The whole string must match, because an accepted colour is written into a style
    // rule, which ";}" would end.
    for (const char* bad : {"", "fff", "#ffff", "#12345g", "red", "#0645ad;}", "#0645ad "}) {
        EXPECT_FALSE(html5::parseHexColour(bad)) << bad;
    }
    const html5::Rgb white = *html5::parseHexColour("#ffffff");
    // The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances. White to black
    // is 1.05 / 0.05 = 21; pure blue has a luminance of 0.0722 and gives 1.05 / 0.1222 = 8.59.
    EXPECT_NEAR(html5::contrastRatio(*html5::parseHexColour("#000"), white), 21.0, 0.01);
    EXPECT_NEAR(html5::contrastRatio(*html5::parseHexColour("#0000ff"), white), 8.59, 0.01);
    EXPECT_NEAR(html5::contrastRatio(white, white), 1.0, 0.001);
}

class Html5Settings : public ::testing::Test {
protected:
    // Supplies a whole configuration with the one domain test. The lines passed in come after
    // START:test and so belong to it; an empty message from readConfiguration means that the
    // reading succeeded.
    DomainSettings read(const std::string& lines)
    {
        file.write("program:quorlex\nversion:1.10\nSTART:test\n" + lines);
        DomainSettings settings;
        EXPECT_EQ(settings.readConfiguration("test").plain(), "");
        return settings;
    }

    const quorlex::test::ConfigFile file{""};
};

TEST_F(Html5Settings, TheColourRuleTakesReadableColoursOnly)
{
    // Each directive sets one custom property. The rule leaves dark mode alone, since the colours
    // are checked for their contrast with white.
    EXPECT_EQ(html5::colourRule(read("TextColor:#1a1a1a\nLinkColor:#0645ad\nVLinkColor:#5a3696\n")),
              "@media not (prefers-color-scheme: dark){:root{--q-text:#1a1a1a;--q-link:#0645ad;--q-visited:#5a3696;}}");
    // Yellow links on white and a colour by name are left to the stylesheet.
    EXPECT_EQ(html5::colourRule(read("TextColor:black\nLinkColor:#ffff00\nVLinkColor:#000080\n")),
              "@media not (prefers-color-scheme: dark){:root{--q-visited:#000080;}}");
    // With no colour left the result is empty, not a rule without content. #eee is refused too, at
    // about 1.16:1 against white.
    testing::internal::CaptureStderr();
    EXPECT_EQ(html5::colourRule(read("TextColor:black\nLinkColor:#ffff00\nVLinkColor:#eee\n")), "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("quorlex: TextColor black is not a colour of the form #rgb or #rrggbb"), std::string::npos) << log;
    EXPECT_NE(log.find("quorlex: LinkColor #ffff00 has a contrast of 1.07:1"), std::string::npos) << log;
}

// Every byte of a key reaches its link, a NUL included: a link that ended
// there would name another entry.
TEST_F(Html5Settings, ProgramLinksCarryEveryByteOfTheirValues)
{
    const DomainSettings settings = read("");
    EXPECT_EQ(html5::programLink(settings, "test", {{"info", std::string("Jo\0hn Roe", 9)}}),
              "/cgi-bin/quorlex.cgi?info=Jo%00hn+Roe&amp;quorlexdomain=test");
}

// The result table's links, whose shared pieces are built once, are the
// program's links byte for byte: an escaped path, a chosen language, a
// domain and values that need coding.
TEST_F(Html5Settings, ResultLinksAreTheProgramLinks)
{
    DomainSettings settings = read("CgiBinPath:a&b'/\n");
    for (const bool chosen : {false, true}) {
        settings.usePageLanguage("de", chosen);
        // The object prepares its shared pieces once, so a new one is built after each change of
        // language.
        const html5::ProgramLinks links(settings, "my domain");
        for (const std::string value : {"", "cn=Jo Roe,ou=People", "M\xC3\xBCller & <x>"}) {
            EXPECT_EQ(links("createdeleteform", value), html5::programLink(settings, "my domain", {{"createdeleteform", value}}))
                << value;
        }
    }
    // settings still holds the chosen language of the last round, which is why lang=de appears in
    // the link.
    EXPECT_EQ(html5::ProgramLinks(settings, "d")("vcard", "Jo Roe"),
              "/a&amp;b&#39;/quorlex.cgi?vcard=Jo+Roe&amp;lang=de&amp;quorlexdomain=d");
}

class ChangeRecords : public Html5Settings {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/quorlex-records-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        parent = pattern;
        // The folder is only named here: one test expects the program to create it with mode 0700,
        // and another makes it itself with wider rights.
        folder = parent + "/changes";
        settings = read("ChangeRecordDirectory:" + folder + "\n");
    }

    void TearDown() override
    {
        std::system(("rm -rf " + parent).c_str());
    }

    std::string parent;
    std::string folder;
    DomainSettings settings;
};

TEST_F(ChangeRecords, ARecordReadsBackAsOftenAsAsked)
{
    html5::ChangeRecord record;
    record.domain = "test";
    record.kind = html5::ChangeKind::Updated;
    record.dn = "cn=Lopez\\, Maria,ou=People,dc=example,dc=org";
    record.key = "Lopez, Maria";
    // A line feed, markup and an empty value have to survive the storage, as does the escaped
    // comma in the DN.
    record.fields = {{"Telephone", "+1 555\n0100 & <b>"}, {"E-mail", ""}};
    record.trigger = html5::TriggerRun::Ran;
    const std::optional<std::string> token = html5::storeChangeRecord(settings, record);
    ASSERT_TRUE(token);
    EXPECT_TRUE(html5::isToken(*token));
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Two rounds show that loading does not use the record up, so a result page can be loaded
    // again.
    for (int reading = 0; reading < 2; ++reading) {
        const std::optional<html5::ChangeRecord> back = html5::loadChangeRecord(settings, *token);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->domain, "test");
        EXPECT_EQ(back->kind, html5::ChangeKind::Updated);
        EXPECT_EQ(back->dn, record.dn);
        EXPECT_EQ(back->key, record.key);
        EXPECT_EQ(back->fields, record.fields);
        EXPECT_EQ(back->trigger, html5::TriggerRun::Ran);
    }
    const std::optional<std::string> other = html5::storeChangeRecord(settings, record);
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *token);
}

TEST_F(ChangeRecords, TokensThatNameNoRecord)
{
    // The first five are wrong in form: empty, too short, ending in g, a path, and in capitals.
    // The last is well formed, 32 lowercase hexadecimal digits, but no record has that name.
    for (const char* token : {"", "0123", "0123456789abcdef0123456789abcdeg", "../../../../etc/passwd",
                              "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef"}) {
        EXPECT_FALSE(html5::loadChangeRecord(settings, token)) << token;
    }
    // A record older than an hour is gone.
    html5::ChangeRecord record;
    record.domain = "test";
    const std::optional<std::string> token = html5::storeChangeRecord(settings, record);
    ASSERT_TRUE(token);
    const std::string path = folder + "/" + *token;
    // The age is taken from the file's modification time, so setting that back is enough to make
    // the record expire.
    const std::string old = "touch -d '2 hours ago' " + path;
    ASSERT_EQ(std::system(old.c_str()), 0);
    EXPECT_FALSE(html5::loadChangeRecord(settings, *token));
    // The next record written removes it.
    ASSERT_TRUE(html5::storeChangeRecord(settings, record));
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(ChangeRecords, AFolderOthersCanOpenIsRefused)
{
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(html5::storeChangeRecord(settings, html5::ChangeRecord{}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("must be a folder of the program's user"), std::string::npos);
    // Here the folders above the last one are missing too. The program creates the record folder
    // itself, as the first test shows, but not its parents.
    const DomainSettings missing = read("ChangeRecordDirectory:" + parent + "/no/such/folder\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(html5::storeChangeRecord(missing, html5::ChangeRecord{}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create the change record folder"),
              std::string::npos);
}

} // namespace
