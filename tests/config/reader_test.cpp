// The configuration reader: directives, sections, record rules, defaults
// and the four failure messages.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ConfigFile.h"
#include "config/DomainSettings.h"
#include "render/PageFrame.h"

namespace {

// The program and version lines that let a reading go on: another program name or version ends it
// with an error, so the texts that should be read through start with these two lines.
const std::string kHead = "program:quorlex\nversion:1.10\n";

// GoogleTest builds a new fixture object for each test, so a file written by one test is not
// carried into the next.
class Reader : public ::testing::Test {
protected:
    // Reads the text as the configuration file for the domain; path names
    // the file for the messages that mention it.
    std::string read(const std::string& text, DomainSettings& target, const std::string& domain = "test",
                     const ServerIdentity& server = {})
    {
        // Each call writes the text anew under the same path, so a test can read many texts in a
        // loop and still compare messages against the one path.
        file.write(text);
        return htmlMessage(target.readConfiguration(domain, server));
    }

    // Must stay declared before path: members are initialised in declaration order, and path is
    // initialised from this object.
    const quorlex::test::ConfigFile file{""};
    const std::string& path = file.path();
};

// The section is found but sets nothing, so the values below come from the reader's defaults.
// Compare the test of initial values, where no reading has happened and the language and port are
// still unset.
TEST_F(Reader, DefaultsAfterReadingADomainWithoutDirectives)
{
    DomainSettings s;
    ASSERT_EQ(read(kHead + "START:test\n", s), "");
    EXPECT_EQ(s.getOrgName(), "QUORLEX");
    EXPECT_EQ(s.getLdapServer(), "127.0.0.1");
    EXPECT_EQ(s.getLdapPort(), 389);
    EXPECT_EQ(s.getHtmlLang(), "EN");
    EXPECT_EQ(s.getHtmlCharset(), "UTF-8");
    EXPECT_EQ(s.getVcardCharset(), "us-ascii");
    EXPECT_EQ(s.getBackgroundColor(), "#d0d0d0");
    EXPECT_EQ(s.getTextColor(), "#000000");
    EXPECT_EQ(s.getLinkColor(), "#0000ff");
    EXPECT_EQ(s.getVLinkColor(), "#000080");
    EXPECT_EQ(s.getSortResultsBy(), "cn");
    EXPECT_EQ(s.getPageType(), "HtmlExtra");
    EXPECT_EQ(s.getCgiBinPath(), "cgi-bin/");
    // These flags are on unless the file turns them off; the group after them is off unless the
    // file turns them on.
    EXPECT_TRUE(s.getUpdateDefaultDisplayDn());
    EXPECT_TRUE(s.getUpdatePassword());
    EXPECT_TRUE(s.getAllowURLAccess());
    EXPECT_TRUE(s.getUpdateModify());
    EXPECT_TRUE(s.getDisplayVcard());
    EXPECT_TRUE(s.getDisplayFullInfoLink());
    EXPECT_FALSE(s.getOutputEmailCutPaste());
    EXPECT_FALSE(s.getUpdateDnInput());
    EXPECT_FALSE(s.getReadPassword());
    EXPECT_FALSE(s.getUpdateModifyTrigger());
    EXPECT_FALSE(s.getDeleteEntry());
    EXPECT_FALSE(s.getDisplayMapURL());
    EXPECT_FALSE(s.getAddRuleMIperiod());
    EXPECT_EQ(s.getInfoDisplayNumberOfConcatenationAttributes(), 0);
    EXPECT_EQ(s.getInfoDisplayCommaAfterAttributeNumber(), 0);
    EXPECT_EQ(s.getFieldCount(), 0);
    // Adding the counts checks several lists at once; the sum is zero only if each list is empty,
    // as a count does not go below zero.
    EXPECT_EQ(s.getUrlAttributeCount() + s.getImgAttributeCount() + s.getWtaiAttributeCount(), 0);
    EXPECT_EQ(s.getAddAttributeCount() + s.getDefineAddDnCount() + s.getDefineAddCnCount() + s.getObjectClassCount(), 0);
}

// Construction alone gives a page type and a text colour, but no language, background colour or
// port. Those arrive with the reading, so code that uses the settings earlier sees port 0 and not
// 389.
TEST_F(Reader, InitialValuesBeforeAnyReading)
{
    DomainSettings s;
    EXPECT_EQ(s.getPageType(), "HtmlExtra");
    EXPECT_EQ(s.getTextColor(), "#000000");
    EXPECT_EQ(s.getHtmlLang(), "");
    EXPECT_EQ(s.getBackgroundColor(), "");
    EXPECT_EQ(s.getLdapPort(), 0);
}

struct FlagCase {
    const char* value;
    bool on;
};

// Two flags with opposite defaults take the same value: DeleteEntry is off and UpdateModify is on
// when the file is silent. So "t" must actively turn UpdateModify off, and "T" must turn
// DeleteEntry on; a reader that fell back to the default for odd values would fail on one of them.
TEST_F(Reader, AFlagIsOnOnlyForExactlyCapitalT)
{
    const FlagCase cases[] = {{"T", true}, {"t", false}, {"true", false}, {"T ", false}, {" T", false}, {"", false}};
    for (const FlagCase& c : cases) {
        // A new object for each case, so that no value from the case before can make this one
        // pass.
        DomainSettings s;
        ASSERT_EQ(read(kHead + "START:test\nDeleteEntry:" + c.value + "\nUpdateModify:" + c.value + "\n", s), "");
        EXPECT_EQ(s.getDeleteEntry(), c.on) << "value '" << c.value << "'";
        EXPECT_EQ(s.getUpdateModify(), c.on) << "value '" << c.value << "'";
    }
}

struct NumberCase {
    const char* value;
    int port;
};

// As with atoi, leading blanks are skipped and reading stops at the first character that is no
// digit, so "  42x" gives 42. Text without digits gives 0, and a port of 0 is replaced by the
// default 389, which makes "abc" and "0" alike. A negative number is not replaced: -7 stays.
TEST_F(Reader, NumbersAreReadAsAtoiDoes)
{
    const NumberCase cases[] = {{"1389", 1389}, {"", 389}, {"abc", 389}, {"  42x", 42}, {"-7", -7}, {"0", 389}};
    for (const NumberCase& c : cases) {
        DomainSettings s;
        ASSERT_EQ(read(kHead + "START:test\nLdapPort:" + c.value + "\n", s), "");
        EXPECT_EQ(s.getLdapPort(), c.port) << "value '" << c.value << "'";
    }
}

struct OrgNameCase {
    const char* line;
    const char* orgName;
};

// Only the first two values count, so "Ltd" is dropped. A second value that is present but empty
// still brings its period, as in "Acme."; a line without any colon sets nothing and leaves the
// name to the default.
TEST_F(Reader, OrgNameJoinsItsTwoValuesWithAPeriod)
{
    const OrgNameCase cases[] = {{"OrgName:Acme", "Acme"},
                                 {"OrgName:Acme:Inc", "Acme.Inc"},
                                 {"OrgName:Acme:", "Acme."},
                                 {"OrgName:Acme:Inc:Ltd", "Acme.Inc"},
                                 {"OrgName", "QUORLEX"}};
    for (const OrgNameCase& c : cases) {
        DomainSettings s;
        ASSERT_EQ(read(kHead + "START:test\n" + c.line + "\n", s), "");
        EXPECT_EQ(s.getOrgName(), c.orgName) << c.line;
    }
}

// Each record type needs a minimum number of values, and a line one short of it is dropped without
// an error. An empty last value counts: "labeledURI:T::" splits into four values, the last two
// empty. Each type therefore appears once too short and once just long enough, and one record of
// each proves where the limit lies.
TEST_F(Reader, RecordLinesThatEndEarlyAddNothing)
{
    DomainSettings s;
    const std::string text = kHead + "START:test\n"
                                     "UrlAttribute:labeledURI:T:\n"                 // three values
                                     "UrlAttribute:labeledURI:T::\n"                // four, text empty
                                     "ImgAttribute:jpegPhoto:F:/img/\n"             // three values
                                     "ImgAttribute:jpegPhoto:F:/img/:\n"            // four
                                     "WtaiAttribute:telephoneNumber:T:T\n"          // three
                                     "WtaiAttribute:telephoneNumber:T:F:T\n"        // four
                                     "AddAttribute:first:givenName\n"               // two
                                     "AddAttribute:first:givenName:T\n"             // three
                                     "field:cn:F:F:Name:name:T:T:F:20:0:FN\n"       // eleven
                                     "field:cn:F:T:Name:name:T:T:F:20:0:FN:T\n"     // twelve
                                     "field:sn:T:F:Surname:sur:F:T:T:15:3:N:F:xx\n"; // thirteen
    ASSERT_EQ(read(text, s), "");
    ASSERT_EQ(s.getUrlAttributeCount(), 1);
    // The empty link text is replaced by "Link", while the empty alternative text of the image
    // record below stays empty.
    EXPECT_EQ(s.urlAttribute(0).linkText, "Link");
    EXPECT_TRUE(s.urlAttribute(0).httpPrefix);
    ASSERT_EQ(s.getImgAttributeCount(), 1);
    EXPECT_EQ(s.imgAttribute(0).sourcePrefix, "/img/");
    EXPECT_EQ(s.imgAttribute(0).altText, "");
    ASSERT_EQ(s.getWtaiAttributeCount(), 1);
    EXPECT_TRUE(s.wtaiAttribute(0).dial);
    EXPECT_FALSE(s.wtaiAttribute(0).dialTitle);
    EXPECT_TRUE(s.wtaiAttribute(0).addToPhonebook);
    ASSERT_EQ(s.getAddAttributeCount(), 1);
    EXPECT_TRUE(s.addAttribute(0).mandatory);
    ASSERT_EQ(s.getFieldCount(), 2);
    const FieldDefinition& cn = s.field(0);
    EXPECT_EQ(cn.attribute, "cn");
    EXPECT_FALSE(cn.leadingWildcard);
    EXPECT_TRUE(cn.trailingWildcard);
    EXPECT_EQ(cn.label, "Name");
    EXPECT_EQ(cn.searchOption, "name");
    EXPECT_EQ(cn.inputSize, 20);
    EXPECT_EQ(cn.vcardProperty, "FN");
    EXPECT_TRUE(cn.triggerData);
    // Positions number the records kept, not the lines read: the dropped eleven-value line takes
    // no position, so this record is 0 and the next is 1.
    EXPECT_EQ(cn.position, 0);
    const FieldDefinition& sn = s.field(1);
    EXPECT_TRUE(sn.leadingWildcard);
    EXPECT_FALSE(sn.inResultList);
    EXPECT_TRUE(sn.modifiable);
    EXPECT_EQ(sn.spareNumber, 3);
    // The flag comes from the twelfth value, "F"; the thirteenth, "xx", is ignored and does not
    // spoil the record.
    EXPECT_FALSE(sn.triggerData);
    EXPECT_EQ(sn.position, 1);
}

// Unlike single settings, where a later line replaces an earlier one, these directives add an
// entry each time, duplicates included. A lookup by attribute returns the index of the first
// match, compares case exactly, and gives -1 when nothing matches; URL and image records are
// searched apart.
TEST_F(Reader, ListDirectivesAppendInFileOrder)
{
    DomainSettings s;
    ASSERT_EQ(read(kHead + "START:test\nDefineAddDn:cn\nDefineAddDn:ou\nDefineAddCn:givenName\n"
                           "ObjectClass:top\nObjectClass:person\nUrlAttribute:a:F:x:One\nUrlAttribute:a:F:y:Two\n",
                   s),
              "");
    ASSERT_EQ(s.getDefineAddDnCount(), 2);
    EXPECT_EQ(s.getDefineAddDn(1), "ou");
    EXPECT_TRUE(s.hasDefineAddCn());
    ASSERT_EQ(s.getObjectClassCount(), 2);
    EXPECT_EQ(s.getObjectClass(0), "top");
    EXPECT_EQ(s.findUrlAttribute("a"), 0);
    EXPECT_EQ(s.findUrlAttribute("A"), -1);
    EXPECT_EQ(s.findImgAttribute("a"), -1);
}

// Nothing is trimmed: blanks around a value stay, and a file with CR LF line ends leaves the
// carriage return in the value. A "#" inside a value is ordinary text, whereas the line that
// starts with one has no effect. A keyword without a colon and an unknown keyword are passed over
// without an error.
TEST_F(Reader, TextValuesAreTakenAsWritten)
{
    DomainSettings s;
    ASSERT_EQ(read(kHead + "START:test\nSearchBase: ou=People, dc=x \nTechContact:a#b\nPageType:HtmlMinimal\r\n"
                           "# LdapServer:commented\nBindPw\nUnknownKey:whatever\n",
                   s),
              "");
    EXPECT_EQ(s.getSearchBase(), " ou=People, dc=x ");
    EXPECT_EQ(s.getTechContact(), "a#b");
    EXPECT_EQ(s.getPageType(), "HtmlMinimal\r");
    EXPECT_EQ(s.getLdapServer(), "127.0.0.1");
    EXPECT_EQ(s.getBindPw(), "");
}

// A domain may have several sections, and they add up: the later LdapServer wins, while the two
// ObjectClass lines both stay. Directives before the first START belong to no domain and are
// ignored, as are the sections "other" and "Test", so neither field line is kept.
TEST_F(Reader, OnlyTheRequestedDomainsSectionsApply)
{
    DomainSettings s;
    const std::string text = kHead + "LdapServer:before-any-section\n"
                                     "field:cn:F:F:Outside:o:T:T:F:20:0::F\n"
                                     "START:other\nLdapServer:other-domain\nfield:cn:F:F:Other:o:T:T:F:20:0::F\n"
                                     "START:test\nLdapServer:first\nObjectClass:top\n"
                                     "START:Test\nLdapServer:case-differs\n"
                                     "START:test\nLdapServer:second\nObjectClass:person\n";
    ASSERT_EQ(read(text, s), "");
    EXPECT_EQ(s.getLdapServer(), "second");
    EXPECT_EQ(s.getObjectClassCount(), 2);
    EXPECT_EQ(s.getFieldCount(), 0);
}

// A missing domain is reported only once the file has been read to its end, which is why the end
// defaults are in place despite the error. A version error stops the reading earlier and leaves
// them out.
TEST_F(Reader, ADomainThatDiffersOnlyInCaseIsNotFound)
{
    DomainSettings s;
    EXPECT_EQ(read(kHead + "START:Test\n", s),
              "ERROR: No domain defined for test in <TT>" + path + "</TT>.");
    EXPECT_EQ(s.getOrgName(), "QUORLEX") << "end defaults apply also without the domain";
}

TEST_F(Reader, TheDomainNameIsEscapedInTheMessage)
{
    DomainSettings s;
    EXPECT_EQ(read(kHead, s, "<b>x&y</b>"),
              "ERROR: No domain defined for &lt;b&gt;x&amp;y&lt;/b&gt; in <TT>" + path + "</TT>.");
}

// Calls readConfiguration directly with the path in the server identity, because read() would
// write to the fixture's own file and not to this one.
TEST_F(Reader, TheFilesPathIsEscapedOnThePageAndPlainInTheLog)
{
    const std::string odd = path + "<b>&";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(odd) << kHead;
    DomainSettings s;
    const Message message = s.readConfiguration("test", {odd, "", 0});
    std::remove(odd.c_str());
    EXPECT_EQ(htmlMessage(message), "ERROR: No domain defined for test in <TT>" + path + "&lt;b&gt;&amp;</TT>.");
    EXPECT_EQ(message.plain(), "ERROR: No domain defined for test in " + odd + ".");
}

struct FailureCase {
    const char* text;
    const char* message; // "%s" stands for the configuration path
};

// Both lines are checked outside the requested section too: version:2.0 is caught although it
// stands under "other". Older and newer versions fail alike. Without a colon, "program" counts as
// a wrong name, and "version" is itself shown as the version found.
TEST_F(Reader, ProgramAndVersionErrorsWhereverTheyStand)
{
    const std::string versionError =
        "ERROR: Configuration file version does not match the version of the CGI software.<BR>       Program "
        "Version: 1.10<BR>       Configuration file version: ";
    const FailureCase cases[] = {
        {"program:other\nSTART:test\n", "ERROR: Error in configuration file %s\n       Looking for program name quorlex."},
        {"program\nSTART:test\n", "ERROR: Error in configuration file %s\n       Looking for program name quorlex."},
        {"version:1.9\nSTART:test\n", "V1.9"},
        {"START:test\nSTART:other\nversion:2.0\n", "V2.0"},
        {"START:test\nversion\n", "Vversion"},
    };
    for (const FailureCase& c : cases) {
        DomainSettings s;
        std::string expected = c.message;
        // A leading "V" is shorthand for the long version message, with the rest as the version
        // found: "V1.9" becomes that message ending in "1.9". Other entries must contain "%s",
        // since replace throws when find returns npos.
        if (expected[0] == 'V') {
            expected = versionError + expected.substr(1);
        } else {
            expected.replace(expected.find("%s"), 2, path);
        }
        EXPECT_EQ(read(c.text, s), expected) << c.text;
    }
}

// The wrong version stops the reading at its line: the two settings above it are kept, the colour
// below it is never seen, and the end defaults are not applied. After such an error the object is
// only partly filled.
TEST_F(Reader, MembersKeepWhatWasAppliedWhenReadingStopsEarly)
{
    DomainSettings s;
    EXPECT_NE(read(kHead + "START:test\nLinkColor:#123456\nHtmlLang:DE\nversion:0\nVLinkColor:#654321\n", s), "");
    EXPECT_EQ(s.getLinkColor(), "#123456");
    EXPECT_EQ(s.getHtmlLang(), "DE");
    EXPECT_EQ(s.getVLinkColor(), "");
    EXPECT_EQ(s.getBackgroundColor(), "");
    EXPECT_EQ(s.getHtmlCharset(), "");
    EXPECT_EQ(s.getOrgName(), "");
}

// With no file to read, the defaults are not applied either, so the organisation name stays empty.
// The message names SYS_CONFIG_FILE and not the path that was tried.
TEST_F(Reader, AFileThatCannotBeOpened)
{
    setenv("QUORLEX_CONF", "/nonexistent/quorlex.conf", 1);
    DomainSettings s;
    EXPECT_EQ(htmlMessage(s.readConfiguration("test")), "File SYS_CONFIG_FILE could not be opened");
    // The environment belongs to the whole process, so the bad path is removed before other tests
    // run.
    unsetenv("QUORLEX_CONF");
    EXPECT_EQ(s.getOrgName(), "");
}

// The fourth value, between the two adjacent colons, is empty, and the link text becomes "Map",
// much as an empty UrlAttribute text becomes "Link".
TEST_F(Reader, DisplayMapUrlFillsTheMapRecordAsFarAsTheLineGoes)
{
    DomainSettings s;
    ASSERT_EQ(read(kHead + "START:test\nDisplayMapURL:T:T:www.mapquest.com/::c:postalCode\n", s), "");
    EXPECT_TRUE(s.getDisplayMapURL());
    EXPECT_TRUE(s.map().httpPrefix);
    EXPECT_EQ(s.map().provider, "www.mapquest.com/");
    EXPECT_EQ(s.map().linkText, "Map");
}

TEST_F(Reader, WebServerDefaultsComeFromTheCgiEnvironment)
{
    DomainSettings s;
    ASSERT_EQ(read(kHead + "START:test\n", s), "");
    // Without SERVER_NAME the last default applies.
    EXPECT_EQ(s.getWebServer(), "127.0.0.1");
    // Name and port passed in the server identity fill in for the absent WebServer and
    // WebServerPort directives.
    DomainSettings named;
    ASSERT_EQ(read(kHead + "START:test\n", named, "test", {"", "www.example.net", 8081}), "");
    EXPECT_EQ(named.getWebServer(), "www.example.net");
    EXPECT_EQ(named.getWebServerPort(), 8081);
    // Read with the default identity, so the values can only come from the directives.
    DomainSettings t;
    ASSERT_EQ(read(kHead + "START:test\nWebServer:www.example.org\nWebServerPort:8443\n", t), "");
    EXPECT_EQ(t.getWebServer(), "www.example.org");
    EXPECT_EQ(t.getWebServerPort(), 8443);
}

// Three records, numbered from 0: an optional and a mandatory one for givenName, and between them
// a mandatory one for sn. Values are set by the record's own name but looked up by attribute, so
// the two givenName records can be told apart only when setting.
TEST(AddAttributes, LookupsAndValues)
{
    DomainSettings s;
    {
        // The file exists only inside this block; the settings are used after it is gone, so they
        // must hold all they need from the reading.
        const quorlex::test::ConfigFile file(kHead + "START:test\nAddAttribute:first:givenName:F\n"
                                                     "AddAttribute:last:sn:T\nAddAttribute:other:givenName:T\n");
        ASSERT_EQ(s.readConfiguration("test").plain(), "");
    }

    // Returns the index of the first mandatory record without a value: record 0 is optional, so
    // the answer is 1.
    EXPECT_EQ(s.firstMissingMandatory(), 1);
    EXPECT_FALSE(s.setAddValue("nobody", "x"));
    EXPECT_TRUE(s.setAddValue("other", "Second"));
    EXPECT_EQ(s.addValueOf("givenName"), "") << "the first record for the attribute answers";
    EXPECT_TRUE(s.setAddValue("last", "Smith"));
    // Setting a value again replaces it, so this record still counts once in the filled count at
    // the end.
    EXPECT_TRUE(s.setAddValue("last", "Jones"));
    EXPECT_EQ(s.addValueOf("sn"), "Jones");
    EXPECT_EQ(s.addValueOf("SN"), "");
    EXPECT_EQ(s.firstMissingMandatory(), -1);
    // Records 1 and 2 have values and record 0 has none. That does not hinder the check above,
    // because record 0 is optional.
    EXPECT_EQ(s.filledAddCount(), 2);
}

} // namespace

TEST_F(Reader, TheHtml5PageTypesDirectives)
{
    DomainSettings unset;
    ASSERT_EQ(read(kHead + "START:test\n", unset), "");
    EXPECT_EQ(unset.getStyleSheetUrl(), "");
    EXPECT_EQ(unset.getResultPageSize(), 50);
    EXPECT_EQ(unset.getChangeRecordDirectory(), "");

    // The stylesheet's URL keeps the colons of its scheme and port.
    DomainSettings set;
    ASSERT_EQ(read(kHead + "START:test\nStyleSheetUrl:https://www.example.org:8443/site.css\nResultPageSize:20\n"
                           "ChangeRecordDirectory:/var/lib/quorlex/changes\n",
                   set),
              "");
    EXPECT_EQ(set.getStyleSheetUrl(), "https://www.example.org:8443/site.css");
    EXPECT_EQ(set.getResultPageSize(), 20);
    EXPECT_EQ(set.getChangeRecordDirectory(), "/var/lib/quorlex/changes");

    // A page size must be above zero, so here the default also replaces a negative number, unlike
    // LdapPort, which keeps -7. "many" has no digits and falls back as well.
    for (const char* size : {"0", "-5", "many"}) {
        DomainSettings s;
        ASSERT_EQ(read(kHead + "START:test\nResultPageSize:" + size + "\n", s), "");
        EXPECT_EQ(s.getResultPageSize(), 50) << size;
    }
}
