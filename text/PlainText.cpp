#include "text/PlainText.h"

#include <cctype>
#include <cstdint>
#include <cstring>

std::string withVisibleControls(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

void trimBlanks(std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

std::size_t decodeUtf8(const unsigned char* p, const unsigned char* end, unsigned long& codePoint)
{
    const unsigned char lead = *p;
    std::size_t length;
    unsigned long minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2; codePoint = lead & 0x1F; minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3; codePoint = lead & 0x0F; minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4; codePoint = lead & 0x07; minimum = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

namespace {

bool isControl(unsigned long codePoint)
{
    return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

// Whether the eight bytes are all printable ASCII (blank to tilde).
bool printableAsciiWord(const unsigned char* bytes)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // A byte below the blank borrows into its high bit; one above the
    // tilde (DEL and up) carries into it or had it set.
    const std::uint64_t below = (word - ones * 0x20) & ~word;
    const std::uint64_t above = (word + ones * (0x7F - 0x7E)) | word;
    return ((below | above) & highBits) == 0;
}

// The length of the run of printable ASCII at the start of the bytes,
// eight at a time; a value of eight bytes or more ends with its last eight.
std::size_t printableAsciiRun(const unsigned char* bytes, std::size_t length)
{
    std::size_t run = 0;
    for (; run + 8 <= length; run += 8) {
        if (!printableAsciiWord(bytes + run)) {
            break;
        }
    }
    if (run < length && length >= 8 && run + 8 > length && printableAsciiWord(bytes + length - 8)) {
        return length;
    }
    while (run < length && bytes[run] >= 0x20 && bytes[run] < 0x7F) {
        ++run;
    }
    return run;
}

} // namespace

int isPrintableValue(const char* value, std::size_t length)
{
    if (value == nullptr || length == 0) {
        return -1;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value);
    const unsigned char first = bytes[0];
    if (first <= ' ' || first == 0x7F || first == ':' || first == '<') {
        return 1;
    }
    // Every byte counts: a NUL is a control character like the others, and
    // a value holding one could not be shown, nor come back, whole.
    const unsigned char* end = bytes + length;
    unsigned long codePoint = 0;
    for (const unsigned char* p = bytes; p < end;) {
        // Most values are printable ASCII: a run of it needs no decoding.
        if (const std::size_t run = printableAsciiRun(p, static_cast<std::size_t>(end - p))) {
            p += run;
            codePoint = p[-1];
            continue;
        }
        const std::size_t step = decodeUtf8(p, end, codePoint);
        if (step == 0 || isControl(codePoint)) {
            return 1;
        }
        p += step;
    }
    return codePoint == ' ' ? 1 : 0;
}

std::string asciiLowerCase(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}
