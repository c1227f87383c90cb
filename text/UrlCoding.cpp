#include "text/UrlCoding.h"

#include <cstring>

namespace {

bool isUrlSafe(unsigned char c)
{
    return c == ' ' || c == '*' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_' ||
           (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c - 87;
}

} // namespace

std::string urlEncode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendUrlEncoded(out, text);
    return out;
}

void appendUrlEncoded(std::string& out, std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::size_t runStart = 0; // the safe bytes since the last coded one
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte != ' ' && isUrlSafe(byte)) {
            continue;
        }
        out.append(text, runStart, i - runStart);
        if (byte == ' ') {
            out += '+';
        } else {
            const char coded[] = {'%', digits[byte >> 4], digits[byte & 0x0F]};
            out.append(coded, sizeof coded);
        }
        runStart = i + 1;
    }
    out.append(text, runStart, std::string_view::npos);
}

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
            const unsigned char high = text[i + 1] == '+' ? ' ' : static_cast<unsigned char>(text[i + 1]);
            int byte = 16 * hexValue(high);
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
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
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
