/*
 * Codes text for URLs and decodes it again, and writes bytes as base64. Both encoders share one
 * loop that looks up each byte in a table built at compile time; they differ only in what a blank
 * becomes. The decoder walks the text once, turning plus signs into blanks and percent escapes
 * into bytes. The base64 writer is independent of the others and works on groups of three bytes.
 */
#include "text/UrlCoding.h"

#include <algorithm>
#include <cstring>

namespace {

// What becomes of each byte in a query-string component: it stays, a blank
// becomes its own short form, every other byte its percent escape.
enum class Coding : unsigned char { Kept, Blank, Escaped };

struct CodingTable {
    Coding of[256];
    constexpr CodingTable() : of()
    {
        for (int c = 0; c < 256; ++c) {
            const bool kept = c == '*' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_' ||
                              (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            of[c] = kept ? Coding::Kept : Coding::Escaped;
        }
        // Set after the loop, which has marked the blank as Escaped like any other byte outside
        // the kept set.
        of[static_cast<unsigned char>(' ')] = Coding::Blank;
    }
};
constexpr CodingTable kCoding;

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Lower-case digits: "a" is 97, so 97 - 87 gives 10, and "f" gives 15.
    return c - 87;
}

// Long lists encode a few values per row: each is coded into a piece on
// the stack and appended in one go (a long value in a few pieces).
void appendCoded(std::string& out, std::string_view text, bool blankAsPlus)
{
    static const char digits[] = "0123456789ABCDEF";
    constexpr std::size_t kPiece = 64;
    // Room for the worst case, a piece in which all 64 bytes become three characters each: 192 in
    // total.
    char coded[3 * kPiece];
    for (std::size_t from = 0; from < text.size(); from += kPiece) {
        const std::size_t end = std::min(text.size(), from + kPiece);
        char* to = coded;
        for (std::size_t i = from; i < end; ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            const Coding coding = kCoding.of[byte];
            if (coding == Coding::Kept) {
                *to++ = static_cast<char>(byte);
            } else if (coding == Coding::Blank && blankAsPlus) {
                *to++ = '+';
            } else {
                // The high four bits come first: byte 0xE9 becomes "%E9".
                to[0] = '%';
                to[1] = digits[byte >> 4];
                to[2] = digits[byte & 0x0F];
                to += 3;
            }
        }
        out.append(coded, static_cast<std::size_t>(to - coded));
    }
}

} // namespace

std::string urlEncode(std::string_view text)
{
    std::string out;
    appendUrlEncoded(out, text);
    return out;
}

void appendUrlEncoded(std::string& out, std::string_view text) { appendCoded(out, text, true); }

void appendPercentEncoded(std::string& out, std::string_view text) { appendCoded(out, text, false); }

std::string urlDecode(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += static_cast<char>(c);
        } else if (i + 1 >= length) {
            out += '%'; // a lone "%" at the end stays itself
        } else {
            // A "+" counts as a blank here too, as if all of them had been replaced before the
            // escapes were read.
            const unsigned char high = text[i + 1] == '+' ? ' ' : static_cast<unsigned char>(text[i + 1]);
            int byte = 16 * hexValue(high);
            // With one digit left it is the high one: a final "%4" gives 64, while "%41" gives 64
            // + 1 = 65, the letter "A".
            if (i + 2 < length) {
                const unsigned char low = text[i + 2] == '+' ? ' ' : static_cast<unsigned char>(text[i + 2]);
                byte += hexValue(low);
            }
            out += static_cast<char>(byte & 0xFF);
            i += 2;
        }
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: four bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Packs up to three bytes into 24 bits, missing ones as zero. The single byte 0x4D gives
        // the six-bit values 19 and 16, then two padding signs: "TQ==".
        const unsigned long group = static_cast<unsigned long>(static_cast<unsigned char>(bytes[i])) << 16 |
                                    (left > 1 ? static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0) |
                                    (left > 2 ? static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 2])) : 0);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}
