/*
 * Rewrites text byte by byte so that LDAP reads it as data and not as filter or DN syntax. The
 * filter function and the DN functions differ because the two syntaxes reserve different
 * characters; the DN side shares one helper for control bytes. Bytes from 0x80 up pass through
 * unchanged, so UTF-8 text survives.
 */
#include "directory/LdapEscape.h"

namespace {

// Needs the unsigned byte: as a signed char, a byte from 0x80 up would be negative and count as
// below 0x20.
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void appendHexEscape(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += '\\';
    // High half first: a tab (0x09) becomes \09.
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

} // namespace

std::string escapeFilterValue(std::string_view value, bool keepWildcard)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '(': out += "\\28"; break;
        case ')': out += "\\29"; break;
        case '\\': out += "\\5c"; break;
        case '\0': out += "\\00"; break;
        case '*':
            out += keepWildcard ? "*" : "\\2a";
            break;
        default: out += c;
        }
    }
    return out;
}

std::string escapeDnValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const unsigned char byte = static_cast<unsigned char>(c);
        // Control characters as hexadecimal escapes: raw, the server would
        // drop a tab or line break at an edge of the value.
        if (isControl(byte)) {
            appendHexEscape(out, byte);
            continue;
        }
        const bool special = c == '"' || c == '+' || c == ',' || c == ';' || c == '<' || c == '>' || c == '\\';
        const bool leading = i == 0 && (c == ' ' || c == '#');
        // A value of one blank is leading and trailing at once and still gets a single backslash.
        const bool trailing = i + 1 == value.size() && c == ' ';
        if (special || leading || trailing) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string hexControlsInDn(std::string_view dn)
{
    std::string out;
    out.reserve(dn.size());
    for (const char c : dn) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (isControl(byte)) {
            appendHexEscape(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

// The wildcard is not kept, so the key "a*b" gives "cn=a\2ab" and matches only a literal star.
std::string keyFilter(std::string_view key) { return "cn=" + escapeFilterValue(key); }
