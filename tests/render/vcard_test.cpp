// The vCard download against the test directory: its own HTTP headers, one
// vCard per entry whose cn equals the key, the property layouts, and values
// written as stored.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

const char* const kHeaders = "Content-type: text/x-vcard; charset=us-ascii; filename=\"vcard.vcf\"\n"
                             "Content-Transfer-Encoding: 7bit\n"
                             "\n";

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
    EXPECT_EQ(std::string(kHeaders) +
                  "begin:vcard\n"
                  "org:Example Org\n"
                  "FN:Jane Roe\n"
                  "N:Roe;Jane\n"
                  "EMAIL;INTERNET:jane.roe@example.org\n"
                  "TEL;WORK:+1 555 0100\n"
                  "ADR;WORK:;;1 Elm Street;Springfield;IL;62701;US\n"
                  "URL:http://www.example.org/~jane Jane's page\n"
                  "end:vcard\n",
              result.out);
}

TEST(Vcard, CharsetComesFromTheDomainAndOrgLineStaysWhenEmpty)
{
    const CgiResult result = vcard("Jürgen Müller", Config().setting("VcardCharset:utf-8"));
    EXPECT_IN_ORDER(result.out, {"Content-type: text/x-vcard; charset=utf-8; filename=\"vcard.vcf\"\n"
                                 "Content-Transfer-Encoding: 7bit\n\n"
                                 "begin:vcard\norg:\nFN:Jürgen Müller\nN:Müller;Jürgen\n",
                                 "ADR;WORK:;;Königstraße 5;München;Bayern;80331;DE\n"});
}

struct LayoutCase {
    const char* name;
    const char* key;
    std::vector<std::string> fields;
    const char* body; // between the org line and "end:vcard"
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
         "FN:John Smith\nADR;WORK:;;12 Main St, Apt 4;Springfield;IL\n"},
        {"an empty component is skipped", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:ADR:F",
          "field:description:F:F:About:about:F:F:F:30:0:+:F", "field:l:F:F:City:city:F:F:F:30:0:+:F"},
         "FN:Jane Roe\nADR:;;1 Elm Street;Springfield\n"},
        {"a component before any property", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0::F", "field:givenName:F:F:Given:given:F:F:F:30:0:+:F",
          "field:sn:F:F:Surname:surname:F:F:F:30:0:N:F"},
         ";Jane\nN:Roe\n"},
        {"lower-case address name", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0:FN:F", "field:street:F:F:Street:street:F:F:F:30:0:adr;home:F"},
         "FN:Jane Roe\nadr;home:;;1 Elm Street\n"},
        {"no property holds a value", "Jane Roe",
         {"field:cn:F:F:Name:name:F:F:F:30:0::F", "field:description:F:F:About:about:F:F:F:30:0:NOTE:F"},
         "\n"},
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
        EXPECT_EQ(std::string(kHeaders) + "begin:vcard\norg:Example Org\n" + c.body + "end:vcard\n", result.out);
    }
}

TEST(Vcard, NoMatchingEntryGivesTheHeadersAlone)
{
    EXPECT_EQ(kHeaders, vcard("Nobody Here", withOrgName()).out);
}

TEST(Vcard, KeyIsMatchedLiterally)
{
    const CgiResult star = vcard("Star*Man", withOrgName());
    EXPECT_EQ(1u, occurrences(star.out, "begin:vcard"));
    EXPECT_IN_ORDER(star.out, {kHeaders, "begin:vcard\n", "FN:Star*Man\n", "end:vcard\n"});
    // "*" alone would match every entry as a wildcard.
    EXPECT_EQ(kHeaders, vcard("*", withOrgName()).out);
    EXPECT_IN_ORDER(vcard("Paren (Left", withOrgName()).out, {kHeaders, "FN:Paren (Left\n"});
}

TEST(Vcard, EntriesSharingTheCnGiveOneCardEach)
{
    const CgiResult result = vcard("Pat Lee", withOrgName());
    EXPECT_EQ(2u, occurrences(result.out, "begin:vcard\norg:Example Org\nFN:Pat Lee\n"));
    EXPECT_EQ(2u, occurrences(result.out, "end:vcard\n"));
    EXPECT_IN_ORDER(result.out, {kHeaders, "NOTE:Pat Lee in", "end:vcard\nbegin:vcard\n", "NOTE:Pat Lee in"});
    EXPECT_IN_ORDER(result.out, {"NOTE:Pat Lee in People\n"});
    EXPECT_IN_ORDER(result.out, {"NOTE:Pat Lee in Staff\n"});
}

TEST(Vcard, ComesBeforeTheInformationPageOfTheSameRequest)
{
    const CgiResult result =
        get(form({{"quorlexdomain", Config::domain}, {"info", "Jane Roe"}, {"vcard", "Jane Roe"}}), withOrgName());
    EXPECT_TRUE(result.out.rfind(kHeaders, 0) == 0) << result.out;
    EXPECT_IN_ORDER(result.out, {"begin:vcard\n", "FN:Jane Roe\n", "end:vcard\n", "Content-Type: text/html",
                                 "QUORLEX: Database Information</h1>", "<td>Jane Roe</td>", "</html>"});
}

} // namespace
} // namespace quorlex::test
