// vCards as address books read them: every card of the fixture and a table
// of hard values go through python3-vobject (validating) and the npm
// package vcf, in each vCard version, and each reader must find exactly the
// directory's values in their places: no property lost and none added.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Clients.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

const VcardReader kReaders[] = {VcardReader::vobject, VcardReader::vcf};

CgiResult vcard(const std::string& key, const std::string& config)
{
    return get(form({{"quorlexdomain", Config::domain}, {"vcard", key}}), config);
}

// An assertion value for a filter.
std::string filterValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\') {
            static const char hex[] = "0123456789abcdef";
            out += '\\';
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string first(const Entry& entry, const std::string& attribute)
{
    const std::vector<std::string> values = entry.values(attribute);
    return values.empty() ? std::string() : values.front();
}

std::vector<std::string> trimmed(std::vector<std::string> components)
{
    while (components.size() > 1 && components.back().empty()) {
        components.pop_back();
    }
    return components;
}

std::string line(const std::string& name, const std::vector<std::string>& components)
{
    std::string text = property(name, {});
    text.pop_back(); // "]"
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string one = property("", {components[i]});
        text += (i == 0 ? "" : ",") + one.substr(2, one.size() - 3);
    }
    return text + "]";
}

// What a reader must find in the card of a directory entry under the
// standard fields: one line per value of a plain property, the first value
// of each component of the name and the address.
std::vector<std::string> expectedCard(const Entry& entry, const std::string& version)
{
    std::vector<std::string> lines{line("VERSION", {version}), line("ORG", {"Example Org"})};
    const auto each = [&](const std::string& name, const std::string& attribute) {
        for (const std::string& value : entry.values(attribute)) {
            lines.push_back(line(name, {value}));
        }
    };
    each("FN", "cn");
    if (!first(entry, "sn").empty() || !first(entry, "givenName").empty()) {
        lines.push_back(line("N", trimmed({first(entry, "sn"), first(entry, "givenName")})));
    }
    each("EMAIL;type=internet", "mail");
    each("TEL;type=work", "telephoneNumber");
    const std::vector<std::string> address = trimmed({"", "", first(entry, "street"), first(entry, "l"),
                                                      first(entry, "st"), first(entry, "postalCode"),
                                                      first(entry, "c")});
    if (address.size() > 2) {
        lines.push_back(line("ADR;type=work", address));
    }
    each("URL", "labeledURI");
    each("NOTE", "description");
    lines.push_back("END");
    return lines;
}

// The cards of a reading, each as its lines, in a fixed order: entries that
// share a cn come in the order of the listing, which the test does not fix.
std::vector<std::vector<std::string>> cards(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> result(1);
    for (const std::string& text : lines) {
        result.back().push_back(text);
        if (text == "END") {
            result.emplace_back();
        }
    }
    result.pop_back();
    std::sort(result.begin(), result.end());
    return result;
}

TEST(VcardReaders, EveryFixtureCardReadsBackTheDirectoryValues)
{
    const Config config = Config().setting("VcardOrgName:Example Org").setting("VcardCharset:utf-8");
    const char* const people[] = {"Jane Roe",      "John Smith",    "Anna Smithson", "Bob Smithers", "Star*Man",
                                  "Paren (Left",   "Jürgen Müller", "Zoë Ångström",  "Colon Value",  "Angle Value",
                                  "Pat Lee",       "Ignored Entry", "Mallory Hax",   "Sean O'Hara",  "Lopez, Maria",
                                  "alice Wonder"};
    for (const std::string cn : people) {
        SCOPED_TRACE(cn);
        std::vector<std::vector<std::string>> expected;
        const std::vector<Entry> namesakes = Directory::fixture().search("(cn=" + filterValue(cn) + ")");
        ASSERT_FALSE(namesakes.empty());
        for (const Entry& namesake : namesakes) {
            expected.push_back(expectedCard(namesake, "2.1"));
        }
        std::sort(expected.begin(), expected.end());
        const CgiResult result = vcard(cn, config);
        for (const VcardReader reader : kReaders) {
            SCOPED_TRACE(readerName(reader));
            const VcardReading reading = readVcards(reader, result.body());
            ASSERT_TRUE(reading.parsed) << reading.error << "\n" << result.body();
            EXPECT_EQ(expected, cards(reading.lines)) << result.body();
        }
    }
}

struct HardCase {
    const char* name;
    Attributes attributes; // of the scratch person, beside cn and sn
    std::vector<std::string> lines; // what the readers find after FN (and N unless given)
    std::vector<std::string> linesBeyond21 = {}; // where 3.0 and 4.0 differ
};

// Fields for the hard cases: the name, an address with every component, two
// plain properties; %TYPE% is the parameter style of the version.
Config hardCaseConfig(const std::string& version)
{
    const bool typed = version != "2.1";
    const std::string work = typed ? "TYPE=work" : "WORK";
    Config config;
    config.setting("VcardOrgName:Example Org").setting("VcardCharset:utf-8");
    if (version != "2.1") {
        config.setting("VcardVersion:" + version);
    }
    return config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:F:30:0:FN:F")
        .field("field:sn:F:F:Surname:surname:T:T:T:20:0:N:F")
        .field("field:givenName:F:F:Given:given:T:T:T:20:0:+:F")
        .field("field:mail:F:F:Mail:mail:T:T:T:20:0:EMAIL;" + std::string(typed ? "TYPE=internet" : "INTERNET") + ":F")
        .field("field:telephoneNumber:F:F:Phone:phone:T:T:T:20:0:TEL;" + work + (typed ? ",voice" : ";VOICE") + ":F")
        .field("field:street:F:F:Street:street:F:T:T:20:0:ADR;" + work + ":F")
        .field("field:l:F:F:City:city:F:T:T:20:0:+:F")
        .field("field:st:F:F:State:state:F:T:T:20:0:+:F")
        .field("field:postalCode:F:F:Zip:zip:F:T:T:20:0:+:F")
        .field("field:c:F:F:Country:country:F:T:T:20:0:+:F")
        .field("field:description:F:F:About:about:F:T:T:20:0:NOTE:F");
}

TEST(VcardReaders, HardValuesReadBackInTheirPlacesInEveryVersion)
{
    const std::string name = uniqueName("Vcard Ærø");
    const HardCase cases[] = {
        {"a line feed cannot start a property of its own",
         {{"description", "first line\nEMAIL:forged@example.org"}},
         {line("NOTE", {"first line\nEMAIL:forged@example.org"})}},
        {"carriage return and line feed: exact in 2.1, a line break in the others",
         {{"description", "one\r\ntwo"}},
         {line("NOTE", {"one\r\ntwo"})},
         {line("NOTE", {"one\ntwo"})}},
        {"semicolon, comma and backslash in plain and structured values",
         {{"givenName", "Ann; Bea, C\\D"},
          {"street", "12 Main St, Apt 4; rear"},
          {"l", "Back\\slash"},
          {"description", "a;b,c\\d\\n not a break"}},
         {line("N", {"Ærø", "Ann; Bea, C\\D"}), line("ADR;type=work", {"", "", "12 Main St, Apt 4; rear", "Back\\slash"}),
          line("NOTE", {"a;b,c\\d\\n not a break"})}},
        {"an address with empty components keeps the others in place",
         {{"objectClass", "quorlexAddressCountry"}, {"l", "Göteborg"}, {"postalCode", "41101"}, {"c", "SE"}},
         {line("ADR;type=work", {"", "", "", "Göteborg", "", "41101", "SE"})}},
        {"an address line break in quoted-printable or escaped form",
         {{"street", "Hof 3\nHinterhaus"}, {"st", "Nord = Süd"}},
         {line("ADR;type=work", {"", "", "Hof 3\nHinterhaus", "", "Nord = Süd"})}},
        {"two values of one field, in directory order",
         {{"telephoneNumber", "+1 555 0202"}, {"telephoneNumber", "+1 555 0201"},
          {"mail", "b@example.org"}, {"mail", "a@example.org"}},
         {}},
    };
    for (const std::string version : {"2.1", "3.0", "4.0"}) {
        const std::string tel = "TEL;type=voice;type=work";
        for (const HardCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", version " + version);
            Attributes attributes{{"sn", "Ærø"}};
            attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
            const ScratchEntry person = ScratchEntry::person(name, attributes);
            ASSERT_TRUE(person.added());
            std::vector<std::string> expected{line("VERSION", {version}), line("ORG", {"Example Org"}),
                                              line("FN", {name})};
            const Entry stored = Directory::fixture().search("(cn=" + filterValue(name) + ")").at(0);
            if (c.lines.empty()) {
                expected.push_back(line("N", {"Ærø"}));
                for (const std::string& mail : stored.values("mail")) {
                    expected.push_back(line("EMAIL;type=internet", {mail}));
                }
                for (const std::string& phone : stored.values("telephoneNumber")) {
                    expected.push_back(line(tel, {phone}));
                }
                ASSERT_EQ(8u, expected.size());
            } else {
                if (c.lines.front().rfind("N\t", 0) != 0) {
                    expected.push_back(line("N", {"Ærø"}));
                }
                const std::vector<std::string>& lines =
                    version != "2.1" && !c.linesBeyond21.empty() ? c.linesBeyond21 : c.lines;
                expected.insert(expected.end(), lines.begin(), lines.end());
            }
            expected.push_back("END");
            const CgiResult result = vcard(name, hardCaseConfig(version));
            for (const VcardReader reader : kReaders) {
                SCOPED_TRACE(readerName(reader));
                const VcardReading reading = readVcards(reader, result.body());
                ASSERT_TRUE(reading.parsed) << reading.error << "\n" << result.body();
                EXPECT_EQ(expected, reading.lines) << result.body();
            }
        }
    }
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string sampleJpeg()
{
    std::ifstream file(std::string(QUORLEX_SOURCE_DIR) + "/sample/photos/mei.tanaka.jpg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(VcardReaders, CompleteCardsWithAPhotoReadBackInEveryReader)
{
    // Every component of the name and the address, a CJK name, a value
    // long enough to be folded, and a real JPEG photo (the first JPEG value), which each reader
    // must decode to the very bytes of the directory.
    const std::string jpeg = sampleJpeg();
    ASSERT_GT(jpeg.size(), 1000u);
    const std::string name = uniqueName("李 小龍");
    const std::string note = "长的描述 " + std::string(50, 'n') + " 一二三四五六七八九十 end";
    const ScratchEntry person = ScratchEntry::person(
        name, {{"objectClass", "quorlexAddressCountry"}, {"sn", "李"}, {"givenName", "小龍"}, {"street", "天安门 1"},
               {"l", "北京"}, {"st", "北京市"}, {"postalCode", "100000"}, {"c", "CN"}, {"description", note},
               {"jpegPhoto", "GIF89a, not a JPEG"}, {"jpegPhoto", jpeg}});
    ASSERT_TRUE(person.added());
    for (const std::string version : {"2.1", "3.0", "4.0"}) {
        SCOPED_TRACE(version);
        Config config = hardCaseConfig(version);
        config.setting("VcardPhoto:jpegPhoto");
        const CgiResult result = vcard(name, config);
        const std::vector<std::string> expected{
            line("VERSION", {version}), line("ORG", {"Example Org"}), line("FN", {name}), line("N", {"李", "小龍"}),
            line("ADR;type=work", {"", "", "天安门 1", "北京", "北京市", "100000", "CN"}), line("NOTE", {note}),
            line("PHOTO", {hex(jpeg)}), "END"};
        std::vector<VcardReader> readers(std::begin(kReaders), std::end(kReaders));
        if (version == "4.0") {
            readers.push_back(VcardReader::vcard4);
        }
        for (const VcardReader reader : readers) {
            SCOPED_TRACE(readerName(reader));
            const VcardReading reading = readVcards(reader, result.body());
            ASSERT_TRUE(reading.parsed) << reading.error << "\n" << result.body();
            std::vector<std::string> lines = reading.lines;
            for (std::string& text : lines) { // vobject names the photo's type among the parameters
                if (text.rfind("PHOTO;", 0) == 0) {
                    text = "PHOTO" + text.substr(text.find('\t'));
                }
            }
            if (reader == VcardReader::vobject && version == "4.0") {
                // vobject knows the rules of 3.0 alone: it ends the value
                // at the data URI's comma, which 4.0 leaves unescaped.
                std::vector<std::string> cut = expected;
                cut[6] = line("PHOTO", {"data:image/jpeg;base64"});
                EXPECT_EQ(cut, lines) << result.body();
                continue;
            }
            EXPECT_EQ(expected, lines) << result.body();
        }
    }
}

TEST(VcardReaders, CardsOfTheOldShapeAreRefused)
{
    // The reference for the tests above: without a VERSION line and with
    // bare line feeds, the readers refuse a card, so a reading proves a form.
    const std::string old = "begin:vcard\norg:\nFN:Jane Roe\nend:vcard\n";
    for (const VcardReader reader : kReaders) {
        EXPECT_FALSE(readVcards(reader, old).parsed) << reader;
    }
}

} // namespace
} // namespace quorlex::test
