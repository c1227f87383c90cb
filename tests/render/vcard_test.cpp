// The vCard download against the test directory: its own HTTP headers, one
// vCard per entry whose cn equals the key, the property layouts, and values
// written as stored but for the escaping of their version. What readers
// make of the cards is tested in vcard_readers_test.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

// Requests vCard downloads through the CGI program and compares the output, mostly byte for byte,
// with text built by small helpers. headers() gives the whole 2.1 header block including the blank
// line that ends it, so it is also the complete expected output when no card follows. crlf() turns
// card text into CR LF lines, vcard() sends the request, and withOrgName() gives the usual
// starting configuration. Tests of layouts, versions and folding clear its fields and add their
// own, in the order the properties are to appear.
std::string headers(const std::string& fileName, const std::string& encodedName, const char* charset = "us-ascii")
{
    // Header lines end in a bare LF while card lines end in CR LF, so this text must not go
    // through crlf().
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
        // Expects bare LF in the input: "a\nb" becomes "a\r\nb", but an existing CR LF would come
        // out as CR CR LF. Both arms are strings because the conditional needs one common type.
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

// Takes the key unencoded, so tests can pass quotes, line breaks and UTF-8 bytes just as they want
// the program to receive them.
CgiResult vcard(const std::string& key, const Config& config)
{
    return get(form({{"quorlexdomain", Config::domain}, {"vcard", key}}), config);
}

// Returned by value: a caller can clear fields or add settings without changing what another test
// gets.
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
    // Compares headers and card as one string, so an extra, missing or reordered line fails as
    // surely as a wrong value.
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
    // Starts from a plain Config instead of withOrgName(), which is why the expected card has
    // "org:" with nothing after it.
    const CgiResult result = vcard("Jürgen Müller", Config().setting("VcardCharset:utf-8"));
    // A value beyond ASCII names the charset its bytes are in; the plain
    // file name carries the name under Latin letters.
    EXPECT_IN_ORDER(result.out,
                    {headers("Jurgen Muller", "J%C3%BCrgen%20M%C3%BCller", "utf-8") +
                         crlf("begin:vcard\nVERSION:2.1\norg:\nFN;CHARSET=utf-8:Jürgen Müller\n"
                              "N;CHARSET=utf-8:Müller;Jürgen\n"),
                     crlf("ADR;WORK;CHARSET=utf-8:;;Königstraße 5;München;Bayern;80331;DE\n")});
    // ASCII values carry none, and the charset of ASCII describes no other byte.
    EXPECT_IN_ORDER(vcard("Jane Roe", Config().setting("VcardCharset:utf-8")).body(), {"\r\nFN:Jane Roe\r\n"});
    // With no VcardCharset set, the same name is written without a CHARSET parameter and its UTF-8
    // bytes are unchanged.
    EXPECT_IN_ORDER(vcard("Jürgen Müller", Config()).body(), {"\r\nFN:Jürgen Müller\r\n"});
}

struct LayoutCase {
    const char* name;
    const char* key;
    // Field directives in card order. The next to last part names the property: "FN" starts a
    // line, "+" adds a component to the property before it, and an empty part writes nothing.
    std::vector<std::string> fields;
    const char* body; // between the org line and "end:vcard"
    // Last and with a default, so rows leave it out unless a "+" field extends the org line
    // itself, as in "Example Org;Jane".
    const char* org = "Example Org";
};

TEST(Vcard, PropertyLayouts)
{
    // An address value starts at the third component, after two empty ones. With an empty first
    // value and the city next, that gives two separators, nothing, then ";Springfield", hence
    // "ADR:;;;Springfield". Empty components are kept only while a later one holds a value.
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
        // Built anew for each row, so fields of one layout do not carry over into the next.
        Config config = withOrgName();
        // Without this the default fields would add their own lines to the card and the exact
        // comparison would fail.
        config.clearFields();
        for (const std::string& line : c.fields) {
            config.field(line);
        }
        const CgiResult result = vcard(c.key, config);
        // Only the body is compared, since the file name in the headers changes with the key of
        // the row.
        EXPECT_EQ(crlf(std::string("begin:vcard\nVERSION:2.1\norg:") + c.org + "\n" + c.body + "end:vcard\n"),
                  result.body());
    }
}

TEST(Vcard, NoMatchingEntryGivesTheHeadersAlone)
{
    // The file name comes from the requested key, not from an entry, so it is there even when
    // nothing was found.
    EXPECT_EQ(headers("Nobody Here", "Nobody%20Here"), vcard("Nobody Here", withOrgName()).out);
}

TEST(Vcard, KeyIsMatchedLiterally)
{
    const CgiResult star = vcard("Star*Man", withOrgName());
    EXPECT_EQ(1u, occurrences(star.out, "begin:vcard"));
    // The two file names differ on purpose: the plain one drops the "*", the encoded one keeps it
    // as %2A.
    EXPECT_IN_ORDER(star.out, {headers("StarMan", "Star%2AMan"), "begin:vcard\r\n", "FN:Star*Man\r\n",
                               "end:vcard\r\n"});
    // "*" alone would match every entry as a wildcard.
    EXPECT_EQ(headers("vcard", "%2A"), vcard("*", withOrgName()).out);
    // Parentheses delimit LDAP filters, so an unescaped "(" in the key would leave the filter
    // malformed instead of finding this entry.
    EXPECT_IN_ORDER(vcard("Paren (Left", withOrgName()).out,
                    {headers("Paren Left", "Paren%20%28Left"), "FN:Paren (Left\r\n"});
}

TEST(Vcard, FileNameCannotBreakTheHeaders)
{
    // The key reaches the headers only as letters, digits and "-._ " and
    // percent-encoded: quotes, line breaks and header text stay inside.
    const CgiResult result = vcard("a\"b\r\nX-Injected: 1;../c", withOrgName());
    // The line break and the slash vanish from both forms. The quote, colon and semicolon vanish
    // from the plain form but stay as %22, %3A and %3B in the other. The dots stay because they do
    // not lead the name.
    EXPECT_EQ(headers("abX-Injected 1..c", "a%22bX-Injected%3A%201%3B..c"), result.out);
}

TEST(Vcard, FileNameIsSafeToSaveInBothForms)
{
    // Path separators, control characters, bidirectional controls (which
    // can show "gpj.vcf" as "fcv.jpg") and leading dots are left out of
    // both forms; "vcard" when nothing remains. U+202E is E2 80 AE.
    const struct {
        // Leading dots have to go after the separators: "../../etc/passwd" without slashes is
        // "....etcpasswd", and only then do all four dots lead the name. Stripping dots first
        // would leave two behind.
        const char* key;
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"../../etc/passwd", "etcpasswd", "etcpasswd"},
        {"a\\b/c", "abc", "abc"},
        {"..", "vcard", "vcard"},
        {".hidden", "hidden", "hidden"},
        {"evil\xe2\x80\xaegpj.exe", "evilgpj.exe", "evilgpj.exe"},
        {"\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa", "x", "x"},
        {"line\r\nbreak\ttab\x7f\xc2\x85", "linebreaktab", "linebreaktab"},
        {"/\\\r\n", "vcard", "vcard"},
        {"Zoë\xff", "Zoe", "Zo%C3%AB"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes control and non-ASCII bytes, so a failing key can be read in the
        // trace.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.key)));
        // Equality with the headers alone also states that none of these keys finds an entry.
        EXPECT_EQ(headers(c.plain, c.encoded), vcard(c.key, withOrgName()).out);
    }
}

TEST(Vcard, PlainFileNameOfOtherScriptsIsTheirLatinTransliteration)
{
    EXPECT_EQ(headers("Ivan Petrov", "%D0%98%D0%B2%D0%B0%D0%BD%20%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2"),
              vcard("Иван Петров", withOrgName()).out);
    const std::string cjk = vcard("李 小龍", withOrgName()).out;
    // Each Han character becomes a syllable of its own, so a blank appears between "xiao" and
    // "long" that the key does not have. The encoded form keeps the key's single blank.
    EXPECT_IN_ORDER(cjk, {"filename=\"li xiao long.vcf\"; filename*=UTF-8''%E6%9D%8E%20%E5%B0%8F%E9%BE%8D.vcf\n"});
    // Arabic script leaves short vowels unwritten, so the transliteration holds consonants only.
    EXPECT_IN_ORDER(vcard("محمد", withOrgName()).out, {"filename=\"mhmd.vcf\""});
}

TEST(Vcard, EntriesSharingTheCnGiveOneCardEach)
{
    const CgiResult result = vcard("Pat Lee", withOrgName());
    EXPECT_EQ(2u, occurrences(result.out, "begin:vcard\r\nVERSION:2.1\r\norg:Example Org\r\nFN:Pat Lee\r\n"));
    EXPECT_EQ(2u, occurrences(result.out, "end:vcard\r\n"));
    // The end of one card directly touches the start of the next: no second header block and no
    // blank line between them.
    EXPECT_IN_ORDER(result.out,
                    {headers("Pat Lee", "Pat%20Lee"), "NOTE:Pat Lee in", "end:vcard\r\nbegin:vcard\r\n", "NOTE:Pat Lee in"});
    // Checked apart from the Staff note, because a directory search promises no order for its
    // results.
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
        // A copy for each version, so the loop does not pile up VcardVersion settings in the
        // shared fields.
        Config config = fields;
        config.setting(std::string("VcardVersion:") + version);
        const CgiResult result = vcard("John Smith", config);
        // These versions send a different header block, so headers() does not apply. The line ends
        // that close the block are put back on before comparing.
        EXPECT_EQ("Content-Type: text/vcard; charset=utf-8\n"
                  "Content-Disposition: attachment; filename=\"John Smith.vcf\"; filename*=UTF-8''John%20Smith.vcf\n\n",
                  result.headers() + "\n\n");
        // The address is padded to seven components: two empty, the street, then four empty, which
        // makes six semicolons.
        EXPECT_EQ(crlf(std::string("begin:vcard\nVERSION:") + version +
                       "\norg:Example Org\nFN:John Smith\nADR;TYPE=work:;;12 Main St\\, Apt 4;;;;\n"
                       "TEL;TYPE=work,voice:+1 (555) 123-4567\nend:vcard\n"),
                  result.body());
    }
    // "3" is not taken as short for 3.0. The request gets an HTML error page instead of a card,
    // and the message also goes to the error stream.
    const CgiResult wrong = vcard("John Smith", Config(fields).setting("VcardVersion:3"));
    EXPECT_IN_ORDER(wrong.out, {"Content-Type: text/html", "Message: ERROR: VcardVersion must be 2.1, 3.0 or 4.0, "
                                                           "not \"3\", in <TT>"});
    EXPECT_IN_ORDER(wrong.err, {"VcardVersion must be 2.1, 3.0 or 4.0, not \"3\""});
}

TEST(Vcard, StructuredPropertiesHoldEveryComponentAndLongLinesFold)
{
    // 3.0 and 4.0: N with its five components, ADR with its seven; lines
    // beyond 75 octets continue after CR LF and a blank, cut between
    // characters. 2.1 keeps its layout and its long lines.
    const std::string note = "Straße " + std::string(61, 'x') + "ö€😀 end";
    const std::string cn = uniqueName("Fold Person");
    const ScratchEntry person = ScratchEntry::person(cn, {{"sn", "Fold"}, {"description", note}});
    ASSERT_TRUE(person.added());
    Config config = withOrgName();
    config.clearFields()
        .field("field:cn:F:F:Name:name:F:F:F:30:0:FN:F")
        .field("field:sn:F:F:Surname:surname:F:F:F:20:0:N:F")
        .field("field:street:F:F:Street:street:F:F:F:30:0:ADR;TYPE=home:F")
        .field("field:postalCode:F:F:Zip:zip:F:F:F:30:0:+:F") // the locality's place
        .field("field:description:F:F:About:about:F:F:F:30:0:NOTE:F");
    // Must run before the version is set below. Since NOTE directly follows N, this also shows
    // that 2.1 writes no line for an address without values.
    EXPECT_IN_ORDER(vcard(cn, config).body(), {"\r\nN:Fold\r\nNOTE:" + note + "\r\n"});
    config.setting("VcardVersion:4.0");
    const std::string card = vcard(cn, config).body();
    // "NOTE:Straße " is 13 octets and the x 61 more: "ö" would end the line
    // at 76, so the line ends before it.
    EXPECT_IN_ORDER(card, {"\r\nN:Fold;;;;\r\n", "NOTE:Straße " + std::string(61, 'x') + "\r\n ö€😀 end\r\n"});
    // Walks the physical lines, not the unfolded ones; adding 2 steps over the CR LF.
    for (std::size_t start = 0, end; (end = card.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = card.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        // Octets of the form 10xxxxxx continue a UTF-8 character. On a folded line the blank is
        // octet 0, so octet 1 must not be one: "ö" is C3 B6, and a cut inside it would put B6
        // there. Shorter lines use "a", which passes.
        EXPECT_NE(0x80, static_cast<unsigned char>(line.size() > 1 ? line[1] : 'a') & 0xC0) << line;
    }
    EXPECT_EQ(std::string::npos, card.find("\r\nADR")) << "an address without a value is not written";
    const CgiResult jane = vcard("Jane Roe", Config(config).setting("VcardVersion:3.0"));
    // The postal code takes the fourth place because "+" fills components by position, not by
    // meaning; three empty ones complete the seven.
    EXPECT_IN_ORDER(jane.body(), {"\r\nN:Roe;;;;\r\nADR;TYPE=home:;;1 Elm Street;62701;;;\r\n"});
}

TEST(Vcard, ComesBeforeTheInformationPageOfTheSameRequest)
{
    const CgiResult result =
        get(form({{"quorlexdomain", Config::domain}, {"info", "Jane Roe"}, {"vcard", "Jane Roe"}}), withOrgName());
    // rfind with position 0 matches only at the very start, so this is a prefix test: nothing may
    // be written before the vCard headers.
    EXPECT_TRUE(result.out.rfind(kHeaders, 0) == 0) << result.out;
    // The page follows in the same output with its own Content-Type line, after the card has
    // ended.
    EXPECT_IN_ORDER(result.out, {"begin:vcard\r\n", "FN:Jane Roe\r\n", "end:vcard\r\n", "Content-Type: text/html",
                                 "QUORLEX: Database Information</h1>", "<td>Jane Roe</td>", "</html>"});
}

} // namespace
} // namespace quorlex::test
