// Whole responses compared byte for byte with responses stored beside the
// test (tests/render/stored/*.response), for searches over the entries of
// stored/people.ldif: multi-valued attributes, UTF-8 and markup-special
// text, binary values, a language subtype and the IgnoreType value in
// shown and unshown attributes. The directory is one of its own, so no
// other test's entries appear in the listings.
//
// The stored responses were written by the program as it was when they were
// checked in, so a change that is to leave every response as it was shows
// here as identical bytes. After a change that is meant to alter responses,
// write them anew and review the difference:
//   QUORLEX_STORE_RESPONSES=1 ctest -R render_stored_responses_test

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

const std::string kStored = std::string(QUORLEX_SOURCE_DIR) + "/tests/render/stored/";

const Directory& storedDirectory()
{
    static const Directory directory = [] {
        const char* state = std::getenv("QUORLEX_STORED_DIRECTORY");
        if (state == nullptr || *state == '\0') {
            throw std::runtime_error("QUORLEX_STORED_DIRECTORY is not set: run this test through ctest");
        }
        return Directory(state);
    }();
    return directory;
}

struct StoredCase {
    const char* file;
    const char* pageType;
    std::vector<std::pair<std::string, std::string>> request;
    const char* ignoreType = "Hidden-Entry";
    const char* extraField = nullptr; // a field line after the others
    const char* searchBase = Directory::peopleBase;
};

std::string storedConfig(const StoredCase& c)
{
    Config config(storedDirectory());
    config.setting(std::string("PageType:") + c.pageType)
        .setting(std::string("SearchBase:") + c.searchBase)
        .setting(std::string("IgnoreType:") + c.ignoreType)
        .setting("DeleteEntry:T")
        .setting("DisplayMapURL:T:T:maps.google.com/:Map::postalCode:st:l:street")
        .setting("WtaiAttribute:telephoneNumber:T:T:T")
        .setting("UrlAttribute:labeledURI:F::Home page")
        .setting("InfoDisplayNumberOfConcatenationAttributes:2")
        .setting("InfoDisplayCommaAfterAttributeNumber:1");
    // The second mail field never gets a value (the first field naming an
    // attribute takes it); "Description" differs from the server's name in
    // letter case only.
    config.clearFields()
        .field("field:cn:T:T:Name:name:F:T:F:30:0:FN:F")
        .field("field:sn:F:T:Surname:surname:T:T:T:30:0:N:F")
        .field("field:givenName:F:T:Given name:given:T:T:T:30:0:+:F")
        .field("field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:F")
        .field("field:telephoneNumber:T:T:Telephone:phone:T:T:T:20:0:TEL;WORK:F")
        .field("field:Description:T:T:Description:about:T:T:T:40:0:NOTE:F")
        .field("field:jpegPhoto:F:F:Photo:photo:F:T:F:20:0::F")
        .field("field:audio:F:F:Sound:sound:T:T:F:20:0::F")
        .field("field:street:F:F:Street:street:F:T:T:40:0:ADR;WORK:F")
        .field("field:l:F:F:City:city:F:T:T:30:0:+:F")
        .field("field:postalCode:F:F:Postal code:zip:F:T:T:10:0:+:F")
        .field("field:labeledURI:F:F:Web page:url:F:T:T:40:0:URL:F")
        .field("field:mail:F:F:Mail again:mail2:F:T:F:40:0::F");
    if (c.extraField != nullptr) {
        config.field(c.extraField);
    }
    return config.text();
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

::testing::AssertionResult sameBytes(const std::string& actual, const std::string& stored)
{
    if (actual == stored) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < actual.size() && at < stored.size() && actual[at] == stored[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << "the response (" << actual.size() << " bytes) differs from the stored one ("
                                         << stored.size() << " bytes) from byte " << at << ":\n  response: "
                                         << excerpt(actual, at, 80) << "\n  stored:   " << excerpt(stored, at, 80);
}

TEST(StoredResponses, SearchesGiveTheStoredBytes)
{
    const std::string domain = Config::domain;
    const std::vector<StoredCase> cases = {
        {"listing.response", "HtmlExtra", {{"selectoption", "surname"}, {"searchfor", "*"}}},
        {"listing-minimal.response", "HtmlMinimal", {{"selectoption", "surname"}, {"searchfor", "*"}}},
        {"listing-wml.response", "WmlMinimal", {{"selectoption", "surname"}, {"searchfor", "*"}}},
        // Without IgnoreType a list shows every entry; with a field that
        // names an operational attribute, which stays empty.
        {"listing-unfiltered.response", "HtmlExtra", {{"selectoption", "surname"}, {"searchfor", "*"}}, ""},
        {"listing-operational.response", "HtmlExtra", {{"selectoption", "given"}, {"searchfor", "Given1*"}}, "",
         "field:modifyTimestamp:F:F:Changed:changed:T:T:F:20:0::F"},
        {"information-multiple.response", "HtmlExtra", {{"info", "Person 12 Family"}}},
        {"information-utf8.response", "HtmlExtra", {{"info", "Zoë Ångström"}}},
        {"information-binary.response", "HtmlExtra", {{"info", "Binary Photo Person"}}},
        {"information-latin1.response", "HtmlExtra", {{"info", "Latin One Person"}}},
        {"information-ignored.response", "HtmlExtra", {{"info", "Ignored Second"}}},
        {"vcard-multiple.response", "HtmlExtra", {{"vcard", "Person 12 Family"}}},
        {"vcard-utf8.response", "HtmlExtra", {{"vcard", "Jürgen Müller"}}},
        {"modify-multiple.response", "HtmlExtra", {{"createupdateform", "Person 12 Family"}}},
    };
    const bool store = std::getenv("QUORLEX_STORE_RESPONSES") != nullptr;
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.file);
        CgiRequest request;
        request.query = "quorlexdomain=" + domain;
        for (const auto& [key, value] : c.request) {
            request.query += "&" + formEncode(key) + "=" + formEncode(value);
        }
        request.config = storedConfig(c);
        const CgiResult result = runCgi(request);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        if (store) {
            std::ofstream(kStored + c.file, std::ios::binary) << result.out;
            continue;
        }
        EXPECT_TRUE(sameBytes(result.out, readFile(kStored + c.file)));
    }
}

// A server may send one attribute in two places of an entry; each place
// gives its own values, in the order they came.
TEST(StoredResponses, AnAttributeInTwoPlacesShowsTheValuesOfBoth)
{
    CgiRequest request;
    request.query = form({{"quorlexdomain", Config::domain}, {"selectoption", "surname"}, {"searchfor", "*"}});
    StoredCase split{"", "HtmlExtra", {}};
    split.searchBase = "ou=Split,dc=example,dc=org";
    request.config = storedConfig(split);
    const CgiResult result = runCgi(request);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<td><a href=\"mailto:first@example.org\">first@example.org</a><br>"
                                 "<a href=\"mailto:second@example.org\">second@example.org</a></td>",
                                 "+1 555 0901 [", "<br>+1 555 0902 [", "<br>+1 555 0903 [", "Number of matches:1<br />"});
    EXPECT_EQ(occurrences(result.out, "+1 555 0901 ["), 1u);
}

} // namespace
} // namespace quorlex::test
