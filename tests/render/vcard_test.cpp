// The vCard download against the test directory: its own HTTP headers, one
// vCard per entry whose cn equals the key, the property layouts, and values
// written as stored but for the escaping of their version. What readers
// make of the cards is tested in vcard_readers_test.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

std::string headers(const std::string& fileName, const std::string& encodedName, const char* charset = "us-ascii")
{
    return std::string("Content-type: text/x-vcard; charset=") + charset + "; filename=\"vcard.vcf\"\n" +
           "Content-Transfer-Encoding: 7bit\n" + "Content-Disposition: attachment; filename=\"" + fileName +
           ".vcf\"; filename*=UTF-8''" + encodedName + ".vcf\n\n";
}

const std::string kHeaders = headers("Jane Roe", "Jane%20Roe");

// The card text with CR LF line ends.
std::string crlf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

CgiResult vcard(const std::string& key, const Config& config)
{
    return get(form({{"quorlexdomain", Config::domain}, {"vcard", key}}), config);
}

Config withOrgName()
{
    Config config;
    config.setting("VcardOrgName:Example Org");
    return config;
}

TEST(Vcard, StandardFieldsGiveHeadersAndOneCardByteForByte)
{
    const CgiResult result = vcard("Jane Roe", withOrgName());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_EQ(kHeaders + crlf("begin:vcard\n"
                              "VERSION:2.1\n"
                              "org:Example Org\n"
                              "FN:Jane Roe\n"
                              "N:Roe;Jane\n"
                              "EMAIL;INTERNET:jane.roe@example.org\n"
                              "TEL;WORK:+1 555 0100\n"
                              "ADR;WORK:;;1 Elm Street;Springfield;IL;62701;US\n"
                              "URL:http://www.example.org/~jane Jane's page\n"
                              "end:vcard\n"),
              result.out);
}

TEST(Vcard, CharsetComesFromTheDomainAndOrgLineStaysWhenEmpty)
{
    const CgiResult result = vcard("Jürgen Müller", Config().setting("VcardCharset:utf-8"));
    EXPECT_IN_ORDER(result.out, {headers("Jrgen Mller", "J%C3%BCrgen%20M%C3%BCller", "utf-8") +
                                     crlf("begin:vcard\nVERSION:2.1\norg:\nFN:Jürgen Müller\nN:Müller;Jürgen\n"),
                                 crlf("ADR;WORK:;;Königstraße 5;München;Bayern;80331;DE\n")});
}

struct LayoutCase {
    const char* name;
    const char* key;
    std::vector<std::string> fields;
    const char* body; // between the org line and "end:vcard"
    const char* org = "Example Org";
};

TEST(Vcard, PropertyLayouts)
{
    const LayoutCase cases[] = {
        {"plain names", "John Smith",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:telephoneNumber:F:F:Phone:phone:F:F:F:20:0:TEL;WORK:F"},
         "FN:John Smith\nTEL;WORK:+1 (555) 123-4567\n"},
        {"address with components", "John Smith",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:ADR;WORK:F",
          "field:l:F:F:City:city:F:F:F:30:0:+:F", "field:st:F:F:State:state:F:F:F:30:0:+:F"},
         "FN:John Smith\nADR;WORK:;;12 Main St\\, Apt 4;Springfield;IL\n"},
        {"an empty component keeps its place", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:ADR:F",
          "field:description:F:F:About:about:F:F:F:30:0:+:F", "field:l:F:F:City:city:F:F:F:30:0:+:F"},
         "FN:Jane Roe\nADR:;;1 Elm Street;;Springfield\n"},
        {"an address without a street", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:description:F:F:About:about:F:F:F:30:0:ADR:F",
          "field:l:F:F:City:city:F:F:F:30:0:+:F", "field:givenName:F:F:Given:given:F:F:F:30:0:NOTE:F"},
         "FN:Jane Roe\nADR:;;;Springfield\nNOTE:Jane\n"},
        {"trailing empty components are left out", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:ADR:F",
          "field:description:F:F:About:about:F:F:F:30:0:+:F"},
         "FN:Jane Roe\nADR:;;1 Elm Street\n"},
        {"a component before any property continues the org line", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0::F", "field:givenName:F:F:Given:given:F:F:F:30:0:+:F",
          "field:sn:F:F:Surname:surname:F:F:F:30:0:N:F"},
         "N:Roe\n", "Example Org;Jane"},
        {"lower-case address name", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:adr;home:F"},
         "FN:Jane Roe\nadr;home:;;1 Elm Street\n"},
        {"no property holds a value", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0::F", "field:description:F:F:About:about:F:F:F:30:0:NOTE:F"},
         ""},
        {"values as stored, not displayable and markup alike", "Angle Value",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:description:F:F:About:about:F:F:F:30:0:NOTE:F"},
         "FN:Angle Value\nNOTE:<starts with an angle bracket\n"},
        {"markup is not escaped", "Mallory Hax",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:givenName:F:F:Given:given:F:F:F:30:0:X-GIVEN:F",
          "field:description:F:F:About:about:F:F:F:30:0:NOTE:F"},
         "FN:Mallory Hax\nX-GIVEN:Mal<i>lory</i>\nNOTE:Nice <script>alert(1)</script> day\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = withOrgName();
        config.clearFields();
        for (const std::string& line : c.fields) {
            config.field(line);
        }
        const CgiResult result = vcard(c.key, config);
        EXPECT_EQ(crlf(std::string("begin:vcard\nVERSION:2.1\norg:") + c.org + "\n" + c.body + "end:vcard\n"),
                  result.body());
    }
}

TEST(Vcard, NoMatchingEntryGivesTheHeadersAlone)
{
    EXPECT_EQ(headers("Nobody Here", "Nobody%20Here"), vcard("Nobody Here", withOrgName()).out);
}

TEST(Vcard, KeyIsMatchedLiterally)
{
    const CgiResult star = vcard("Star*Man", withOrgName());
    EXPECT_EQ(1u, occurrences(star.out, "begin:vcard"));
    EXPECT_IN_ORDER(star.out, {headers("StarMan", "Star%2AMan"), "begin:vcard\r\n", "FN:Star*Man\r\n",
                               "end:vcard\r\n"});
    // "*" alone would match every entry as a wildcard.
    EXPECT_EQ(headers("vcard", "%2A"), vcard("*", withOrgName()).out);
    EXPECT_IN_ORDER(vcard("Paren (Left", withOrgName()).out,
                    {headers("Paren Left", "Paren%20%28Left"), "FN:Paren (Left\r\n"});
}

TEST(Vcard, FileNameCannotBreakTheHeaders)
{
    // The key reaches the headers only as letters, digits and "-._ " and
    // percent-encoded: quotes, line breaks and header text stay inside.
    const CgiResult result = vcard("a\"b\r\nX-Injected: 1;../c", withOrgName());
    EXPECT_EQ(headers("abX-Injected 1..c", "a%22b%0D%0AX-Injected%3A%201%3B..%2Fc"), result.out);
}

TEST(Vcard, EntriesSharingTheCnGiveOneCardEach)
{
    const CgiResult result = vcard("Pat Lee", withOrgName());
    EXPECT_EQ(2u, occurrences(result.out, "begin:vcard\r\nVERSION:2.1\r\norg:Example Org\r\nFN:Pat Lee\r\n"));
    EXPECT_EQ(2u, occurrences(result.out, "end:vcard\r\n"));
    EXPECT_IN_ORDER(result.out,
                    {headers("Pat Lee", "Pat%20Lee"), "NOTE:Pat Lee in", "end:vcard\r\nbegin:vcard\r\n", "NOTE:Pat Lee in"});
    EXPECT_IN_ORDER(result.out, {"NOTE:Pat Lee in People\r\n"});
    EXPECT_IN_ORDER(result.out, {"NOTE:Pat Lee in Staff\r\n"});
}

TEST(Vcard, VersionDirective)
{
    // The version line and the escaping follow VcardVersion; property names
    // and parameters stay as configured.
    const Config fields = Config()
                              .setting("VcardOrgName:Example Org")
                              .clearFields()
                              .field("field:cn:F:F:Name:name:F:F:F:30:0:FN:F")
                              .field("field:street:F:F:Street:street:F:F:F:30:0:ADR;TYPE=work:F")
                              .field("field:telephoneNumber:F:F:Phone:phone:F:F:F:20:0:TEL;TYPE=work,voice:F");
    for (const char* version : {"3.0", "4.0"}) {
        SCOPED_TRACE(version);
        Config config = fields;
        config.setting(std::string("VcardVersion:") + version);
        EXPECT_EQ(crlf(std::string("begin:vcard\nVERSION:") + version +
                       "\norg:Example Org\nFN:John Smith\nADR;TYPE=work:;;12 Main St\\, Apt 4\n"
                       "TEL;TYPE=work,voice:+1 (555) 123-4567\nend:vcard\n"),
                  vcard("John Smith", config).body());
    }
    const CgiResult wrong = vcard("John Smith", Config(fields).setting("VcardVersion:3"));
    EXPECT_IN_ORDER(wrong.out, {"Content-Type: text/html", "Message: ERROR: VcardVersion must be 2.1, 3.0 or 4.0, "
                                                           "not \"3\", in <TT>"});
    EXPECT_IN_ORDER(wrong.err, {"VcardVersion must be 2.1, 3.0 or 4.0, not \"3\""});
}

TEST(Vcard, ComesBeforeTheInformationPageOfTheSameRequest)
{
    const CgiResult result =
        get(form({{"quorlexdomain", Config::domain}, {"info", "Jane Roe"}, {"vcard", "Jane Roe"}}), withOrgName());
    EXPECT_TRUE(result.out.rfind(kHeaders, 0) == 0) << result.out;
    EXPECT_IN_ORDER(result.out, {"begin:vcard\r\n", "FN:Jane Roe\r\n", "end:vcard\r\n", "Content-Type: text/html",
                                 "QUORLEX: Database Information</h1>", "<td>Jane Roe</td>", "</html>"});
}

} // namespace
} // namespace quorlex::test
