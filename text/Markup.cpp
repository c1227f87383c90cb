#include "text/Markup.h"

#include <cctype>

#include "text/UrlCoding.h"

namespace markup {

std::string text(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string attr(std::string_view value) { return text(value); }

std::string url(std::string_view value) { return attr(urlEncode(value)); }

bool isScriptTarget(std::string_view value)
{
    // Browsers drop leading blanks and control characters of a URL and tab,
    // line feed and carriage return anywhere in it before they read its scheme.
    std::size_t start = 0;
    while (start < value.size() && static_cast<unsigned char>(value[start]) <= ' ') {
        ++start;
    }
    std::string scheme;
    for (std::size_t i = start; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ':') {
            return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
        }
        if (c != '\t' && c != '\n' && c != '\r') {
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return false;
}

} // namespace markup
