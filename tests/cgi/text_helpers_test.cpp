// The shared text helpers and the markup vocabulary.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ConfigFile.h"
#include "text/Markup.h"
#include "config/ServerUrl.h"
#include "config/ServiceNames.h"
#include "text/PlainText.h"
#include "text/UrlCoding.h"
#include "config/DomainSettings.h"
#include "directory/LdapEscape.h"

namespace {

// Checks the conversions between raw values and their written forms: form and percent coding,
// markup escaping, LDAP filter and DN escaping, the printable test and the server's own URL. Short
// tables of input and expected output cover the named cases. For the helpers that work in blocks,
// withByteAt moves every byte value through the places in kPlaces, so a fast path and its
// remainder must agree with the rule for a single byte. The URL tests read a real configuration
// through a fixture.
struct Conversion {
    std::string in;
    std::string out;
};

TEST(UrlEncode, SafeBytesStayBlanksBecomePlusEverythingElseIsEscaped)
{
    // The tilde is escaped although many URL coders leave it alone, and bytes beyond ASCII are
    // coded one by one: the two bytes of "ü" give %C3%BC, while a lone E9 gives %E9 without any
    // check for UTF-8.
    const Conversion cases[] = {
        {"a b+c/d", "a+b%2Bc/d"},
        {"", ""},
        {"AZaz09*-./@_", "AZaz09*-./@_"},
        {"%:&=?#~", "%25%3A%26%3D%3F%23%7E"},
        {"\x01\x1f\x7f", "%01%1F%7F"},
        {"M\xC3\xBCller", "M%C3%BCller"},
        {"\xE9", "%E9"},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(urlEncode(c.in.c_str()), c.out) << c.in;
    }
}

// Values are coded in pieces of 64 bytes: codings on both sides of a piece's
// end, and a value of several pieces, come out whole and in order, after
// what the string held.
TEST(UrlEncode, LongValuesAndAppendedValuesAreCodedWhole)
{
    std::string value;
    std::string coded;
    // Fifty groups of 4 bytes make 200 bytes, three pieces of 64 and a rest of 8; coded they are
    // 300 bytes.
    for (int i = 0; i < 50; ++i) {
        value += "a b&";
        coded += "a+b%26";
    }
    // The text already in the string must survive, which shows that the function appends and does
    // not assign.
    std::string out = "x=";
    appendUrlEncoded(out, value);
    EXPECT_EQ(out, "x=" + coded);
    // The "&" is byte 63, the last of the first piece, and the "=" is byte 64, the first of the
    // second. The blank at byte 129 lies in the third piece.
    const std::string edge = std::string(63, 'c') + "&=" + std::string(64, 'd') + " ";
    EXPECT_EQ(urlEncode(edge), std::string(63, 'c') + "%26%3D" + std::string(64, 'd') + "+");
}

// Long values are looked at in blocks: each byte value, at the start, the
// middle and the end of a block and in the short rest, is coded as on its
// own.
const std::size_t kPlaces[] = {0, 1, 7, 15, 16, 17, 31, 32, 40, 47};
// Three blocks of 16 bytes. Every entry of kPlaces must stay below this length, or the count of
// trailing letters in withByteAt would wrap round to a huge number.
const std::size_t kLength = 48;

// For a single byte the result is kLength long: "a" before it and "Z" after it, so a part that is
// lost, doubled or swapped shows up. Place 47 leaves no "Z" at all.
std::string withByteAt(std::size_t place, const std::string& byte)
{
    return std::string(place, 'a') + byte + std::string(kLength - place - 1, 'Z');
}

TEST(UrlEncode, EveryByteIsCodedWhereverItStands)
{
    for (int c = 0; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        // The test for c below 0x80 keeps isalnum, which depends on the locale, from counting a
        // Latin-1 letter as safe. The byte is searched for as a string of length one, so a NUL is
        // not mistaken for an empty text that is found everywhere.
        const bool kept = (c < 0x80 && std::isalnum(c)) || std::string("*-./@_").find(byte) != std::string::npos;
        // Room for the percent sign, two digits and the closing NUL; byte 0x2B gives "%2B".
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        const std::string coded = kept ? byte : c == ' ' ? "+" : escaped;
        for (const std::size_t place : kPlaces) {
            const std::string value = withByteAt(place, byte);
            ASSERT_EQ(urlEncode(value), std::string(place, 'a') + coded + std::string(kLength - place - 1, 'Z'))
                << "byte " << c << " at " << place;
        }
    }
}

TEST(Markup, EveryByteIsEscapedWhereverItStands)
{
    const std::pair<char, const char*> references[] = {
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};
    for (int c = 0; c < 256; ++c) {
        std::string escaped(1, static_cast<char>(c));
        for (const auto& [special, reference] : references) {
            // The cast matters where char is signed; c runs from 0 to 255 and is compared as an
            // unsigned value. A byte without a reference, NUL and control characters included, is
            // expected unchanged.
            if (c == static_cast<unsigned char>(special)) {
                escaped = reference;
            }
        }
        for (const std::size_t place : kPlaces) {
            const std::string value = withByteAt(place, std::string(1, static_cast<char>(c)));
            ASSERT_EQ(markup::text(value), std::string(place, 'a') + escaped + std::string(kLength - place - 1, 'Z'))
                << "byte " << c << " at " << place;
        }
    }
}

// A document is looked at in blocks: each byte, wherever it stands, is
// kept or replaced as on its own (alone, a byte from 0x80 up is no UTF-8).
TEST(Markup, DocumentTextReplacesEveryForbiddenByteWhereverItStands)
{
    for (int c = 0; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        // Tab, line feed, form feed and carriage return are the control characters a document may
        // keep.
        const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
        for (const std::size_t place : kPlaces) {
            const std::string page = withByteAt(place, byte);
            const std::string before(place, 'a');
            const std::string after(kLength - place - 1, 'Z');
            // Without UTF-8 a forbidden byte becomes "?", and bytes from 0x80 up are left as they
            // are.
            ASSERT_EQ(markup::documentText(page, false), before + (control ? "?" : byte) + after)
                << "byte " << c << " at " << place;
            // In UTF-8 the replacement is U+FFFD, three bytes for one, so the page grows and the
            // bytes after it shift.
            ASSERT_EQ(markup::documentText(page, true), before + (control || c >= 0x80 ? "\xEF\xBF\xBD" : byte) + after)
                << "byte " << c << " at " << place << " in UTF-8";
        }
    }
    // Whole sequences are judged as one character: "é" stays, while the control U+0085 and the
    // noncharacter U+FFFE each give a single replacement, not one per byte.
    EXPECT_EQ(markup::documentText("\xC3\xA9\xC2\x85 \xEF\xBF\xBE.", true), "\xC3\xA9\xEF\xBF\xBD \xEF\xBF\xBD.");
}

// A deck goes over in plain runs: each byte, wherever it stands, is kept,
// doubled ("$") or left out as on its own.
TEST(Markup, DeckTextKeepsWhatXmlCarriesWhereverItStands)
{
    for (int c = 0; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        // Stricter than documentText: a form feed goes as well, and a forbidden byte vanishes
        // without a mark in its place.
        const bool dropped = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0x7F;
        const std::string kept = dropped ? "" : c == '$' ? "$$" : byte;
        for (const std::size_t place : kPlaces) {
            ASSERT_EQ(markup::deckText(withByteAt(place, byte)), std::string(place, 'a') + kept + std::string(kLength - place - 1, 'Z'))
                << "byte " << c << " at " << place;
        }
    }
    // The last two bytes begin a three-byte sequence that never ends, so they are dropped too.
    EXPECT_EQ(markup::deckText("$\xC3\xA9$\xC2\x85\xEF\xBF\xBEx\xE2\x82"), "$$\xC3\xA9$$x");
    // The dollar sign is doubled for the WML dialect; the default dialect leaves it alone, as the
    // test over all bytes shows.
    EXPECT_EQ(markup::text("<$>", markup::Dialect::Wml), "&lt;$$&gt;");
}

TEST(UrlEncode, PercentEncodingWritesBlanksAsEscapes)
{
    const Conversion cases[] = {
        {"Roe Jane", "Roe%20Jane"}, {"a+b", "a%2Bb"}, {"", ""}, {"M\xC3\xBCller &", "M%C3%BCller%20%26"},
    };
    for (const Conversion& c : cases) {
        // Starting from ";" checks that the coding is added behind the existing text. A blank is
        // %20 here, where urlEncode writes a plus sign.
        std::string out = ";";
        appendPercentEncoded(out, c.in);
        EXPECT_EQ(out, ";" + c.out) << c.in;
    }
}

TEST(UrlDecode, PlusIsABlankAndEscapesAreDecodedOnce)
{
    // "%2541" must give "%41" and not "A", since a second pass would decode what the sender meant
    // literally. An escape cut short after one digit counts the missing digit as 0, so "%4" is
    // 0x40, the "@". A percent sign at the very end stays.
    const Conversion cases[] = {
        {"a+b%2Bc", "a b+c"},
        {"%41%4a%4A", "AJJ"},
        {"%25", "%"},
        {"%2541", "%41"},
        {"cn%3DJohn+Smith%2Cou%3DPeople", "cn=John Smith,ou=People"},
        {"%4", "@"},
        {"ab%", "ab%"},
        {"", ""},
    };
    for (const Conversion& c : cases) {
        EXPECT_EQ(urlDecode(c.in.c_str()), c.out) << c.in;
    }
}

TEST(UrlDecode, RoundTripsWhatUrlEncodeWrites)
{
    const std::string text = "cn=Lopez\\, Maria+x,ou=People,dc=example,dc=org %&";
    EXPECT_EQ(urlDecode(urlEncode(text.c_str()).c_str()), text);
}

TEST(TrimBlanks, RemovesOnlyLeadingAndTrailingBlanks)
{
    // A blank here is the space character alone, so tabs at the ends stay.
    const Conversion cases[] = {{"  x y  ", "x y"}, {"   ", ""}, {"", ""}, {"\tx\t", "\tx\t"}, {"x", "x"}};
    for (const Conversion& c : cases) {
        std::string text = c.in;
        trimBlanks(text);
        EXPECT_EQ(text, c.out) << "'" << c.in << "'";
    }
}

struct Printable {
    std::string value;
    // 0 means printable text and 1 means binary; the function also returns -1 when there is no
    // value.
    int result;
};

TEST(IsPrintableValue, PlainUtf8TextIsPrintable)
{
    const Printable cases[] = {
        {"abc", 0},
        {"M\xC3\xBCller", 0},           // Müller
        {"\xC3\x85ngstr\xC3\xB6m", 0}, // Ångström
        {"\xE2\x82\xAC 5", 0},         // € 5
        {"\xF0\x9F\x98\x80", 0},       // an emoji
        {":colon", 1},
        {"<angle", 1},
        {" leading", 1},
        {"trailing ", 1},
        {"tab\there", 1},
        {"line\nbreak", 1},
        {"\xE9", 1},                   // a lone Latin-1 byte
        {"caf\xE9", 1},
        {"\xC0\xAF", 1},               // overlong "/"
        {"\xED\xA0\x80", 1},           // a surrogate
        {"\xF4\x90\x80\x80", 1},       // above U+10FFFF
        {"x\xC2\x85y", 1},             // C1 control
        {"x\x7fy", 1},
        {"\xC3", 1},                   // cut short
    };
    for (const Printable& c : cases) {
        EXPECT_EQ(isPrintableValue(c.value.data(), c.value.size()), c.result) << c.value;
    }
}

// Long values are read eight bytes at a time: a byte that makes the value
// binary counts at every place of a long value, and so do the bytes around
// the printable ASCII range and a letter beyond ASCII.
TEST(IsPrintableValue, EveryPlaceOfALongValueCounts)
{
    // The NUL is built with a count, because a string made from the literal "\0" would be empty.
    const struct {
        std::string inserted;
        int result;
    } cases[] = {
        {std::string(1, '\0'), 1}, {"\x01", 1}, {"\x1F", 1}, {"\x7F", 1}, {"\x80", 1}, {"\xFF", 1},
        {"\xC2\x9F", 1}, {"~", 0}, {"!", 0}, {"\xC3\xA9", 0}, {"\xE2\x82\xAC", 0},
    };
    for (const auto& c : cases) {
        // The insertion point runs from 1 to 24 in 25 letters, so the inserted bytes are never
        // first or last and the special rules for the ends of a value play no part. The range
        // covers every offset within an eight-byte step.
        for (std::size_t at = 1; at <= 24; ++at) {
            std::string value(25, 'a');
            value.insert(at, c.inserted);
            EXPECT_EQ(isPrintableValue(value.data(), value.size()), c.result)
                << "byte " << static_cast<int>(static_cast<unsigned char>(c.inserted[0])) << " at " << at;
        }
    }
    // A trailing blank is tried at every length from 2 to 24, so it falls both in a full step of
    // eight and in the remainder. The otherwise equal value ending in "z" shows that the blank
    // alone decides.
    for (std::size_t length = 2; length <= 24; ++length) {
        std::string value(length - 1, 'b');
        EXPECT_EQ(isPrintableValue((value + " ").data(), length), 1) << "a trailing blank, length " << length;
        EXPECT_EQ(isPrintableValue((value + "z").data(), length), 0) << length;
    }
}

TEST(IsPrintableValue, NoValueAndEmbeddedNul)
{
    EXPECT_EQ(isPrintableValue(nullptr, 3), -1);
    EXPECT_EQ(isPrintableValue("abc", 0), -1);
    // The explicit length of 5 keeps the bytes behind the NUL, which a plain literal would lose.
    const std::string nul("ab\0cz", 5);
    EXPECT_EQ(isPrintableValue(nul.data(), nul.size()), 1) << "a NUL anywhere makes the value binary";
    const std::string nulAtEnd("abc\0", 4);
    EXPECT_EQ(isPrintableValue(nulAtEnd.data(), nulAtEnd.size()), 1);
    const std::string photo("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    EXPECT_EQ(isPrintableValue(photo.data(), photo.size()), 1);
}

class ServerUrlTest : public ::testing::Test {
protected:
    // Writes the lines as the section "test", reads them into the fixture's settings and returns
    // the URL. The ServerUrl is made before the settings are read, so the expected results depend
    // on build() looking at the settings as they are when it is called.
    std::string buildFor(const std::string& lines, ServiceNames* names = nullptr)
    {
        const quorlex::test::ConfigFile file("START:test\n" + lines);
        ServerUrl url(settings, names);
        // An empty text means that the configuration was read without an error.
        EXPECT_EQ(settings.readConfiguration("test").plain(), "");
        return url.build();
    }
    // Fresh for each test, but read anew by every buildFor call within one, so a later call must
    // replace the host and port of the earlier one.
    DomainSettings settings;
};

TEST_F(ServerUrlTest, WellKnownWebPortsAreLeftOut)
{
    EXPECT_EQ(buildFor("WebServer:www.example.org\nWebServerPort:80\n"), "http://www.example.org");
}

TEST_F(ServerUrlTest, HttpsPortGivesTheHttpsScheme)
{
    EXPECT_EQ(buildFor("WebServer:www.example.org\nWebServerPort:443\n"), "https://www.example.org");
}

TEST_F(ServerUrlTest, OtherPortsAreWrittenAfterTheHost)
{
    EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:18765\n"), "http://host:18765");
    // The services database names 8080 for a web cache: no browser knows
    // that name as a scheme, so the port is written.
    EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:8080\n"), "http://host:8080");
}

TEST_F(ServerUrlTest, AWorkerRemembersEachPortsOwnName)
{
    // One worker serves domains on several ports in turn: each keeps its own
    // answer, the same as a fresh lookup gives.
    ServiceNames names;
    // The first round fills the memory and the second is answered from it. The four ports
    // alternate so that an answer stored for one port and given for another would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:443\n", &names), "https://host");
        EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:80\n", &names), "http://host");
        EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:8080\n", &names), "http://host:8080");
        EXPECT_EQ(buildFor("WebServer:host\nWebServerPort:18765\n", &names), "http://host:18765");
    }
    EXPECT_EQ(names.nameOf(80), ServiceNames::lookUp(80));
    // A port without a service name is remembered as an empty name.
    EXPECT_EQ(names.nameOf(18765), "");
}

struct Escape {
    std::string in;
    std::string out;
};

TEST(Markup, EscapesTheFiveCharactersOfMarkup)
{
    EXPECT_EQ(markup::text("<script>alert(\"x\" & 'y')</script>"),
              "&lt;script&gt;alert(&quot;x&quot; &amp; &#39;y&#39;)&lt;/script&gt;");
    EXPECT_EQ(markup::attr("a\"b"), "a&quot;b");
    EXPECT_EQ(markup::url("a b&c"), "a+b%26c");
    // References at either end and side by side; a value without any.
    std::string out = "<td>";
    markup::appendText(out, "&&x<>");
    markup::appendText(out, "plain");
    EXPECT_EQ(out, "<td>&amp;&amp;x&lt;&gt;plain");
}

TEST(Markup, ScriptTargets)
{
    const std::pair<const char*, bool> cases[] = {
        {"javascript:alert(1)", true}, {"  JavaScript:x", true}, {"vbscript:msgbox", true},
        {"DATA:text/html,x", true},    {"http://x/", false},    {"javascript", false},
        {"www.javascript.com", false}, {"", false}, {"java\tscript:x", true}, {"\x01 javascript:x", true},
        {"javascripts:x", false},      {"xjavascript:x", false}, {"j\na\rv\ta\tscript:", true}, {":", false},
    };
    for (const auto& [value, script] : cases) {
        EXPECT_EQ(markup::isScriptTarget(value), script) << value;
    }
}

TEST(LdapText, FilterValues)
{
    // With the second argument true, "*" stays a wildcard while parentheses are still escaped.
    // Without it the star is escaped as well, as "\2a".
    EXPECT_EQ(escapeFilterValue("a)(uid=*", true), "a\\29\\28uid=*");
    EXPECT_EQ(escapeFilterValue("Star*Man"), "Star\\2aMan");
    EXPECT_EQ(escapeFilterValue(std::string("a\\b\0", 4)), "a\\5cb\\00");
}

TEST(LdapText, DnValues)
{
    // A blank or "#" is escaped by position: "#hash" needs it, "in#side" does not. Control
    // characters become a backslash and two hex digits, and UTF-8 letters pass unchanged.
    const Escape cases[] = {
        {"Lopez, Maria", "Lopez\\, Maria"},
        {"a+b;c<d>e\"f\\g", "a\\+b\\;c\\<d\\>e\\\"f\\\\g"},
        {" lead", "\\ lead"},
        {"#hash", "\\#hash"},
        {"trail ", "trail\\ "},
        {"in#side", "in#side"},
        {std::string("n\0l", 3), "n\\00l"},
        {"\tedges\n", "\\09edges\\0A"},
        {"cr\rdel\x7f\x1b", "cr\\0Ddel\\7F\\1B"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Escape& c : cases) {
        EXPECT_EQ(escapeDnValue(c.in), c.out) << c.in;
    }
}

} // namespace
