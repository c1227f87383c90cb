#include "text/Markup.h"

#include <cctype>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/UrlCoding.h"

namespace markup {

namespace {

const char* referenceFor(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
    }
}

struct ReferenceTable {
    bool referenced[256];
    constexpr ReferenceTable() : referenced()
    {
        for (const char c : {'&', '<', '>', '"', '\''}) {
            referenced[static_cast<unsigned char>(c)] = true;
        }
    }
};
constexpr ReferenceTable kReferences;

// The first byte from there on that markup references, else the end.
// Most text holds none of the five: it is looked at sixteen bytes at a
// time where the processor can.
std::size_t nextReferenced(std::string_view value, std::size_t from)
{
#if defined(__SSE2__)
    for (; value.size() - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + from));
        auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
        const __m128i referenced =
            _mm_or_si128(_mm_or_si128(is('&'), is('<')), _mm_or_si128(_mm_or_si128(is('>'), is('"')), is('\'')));
        if (const int found = _mm_movemask_epi8(referenced)) {
            return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    while (from < value.size() && !kReferences.referenced[static_cast<unsigned char>(value[from])]) {
        ++from;
    }
    return from;
}

void appendHtmlText(std::string& out, std::string_view value)
{
    // Runs without a special character go over in one piece; most values
    // are one such run.
    std::size_t runStart = 0;
    for (std::size_t i = nextReferenced(value, 0); i < value.size(); i = nextReferenced(value, runStart)) {
        out.append(value.data() + runStart, i - runStart);
        out += referenceFor(value[i]);
        runStart = i + 1;
    }
    out.append(value.data() + runStart, value.size() - runStart);
}

std::string htmlText(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    appendHtmlText(out, value);
    return out;
}


// Characters a deck carries: XML's characters without the control ones.
bool fitsDeck(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\r') {
        return true;
    }
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// Characters an HTML document may carry.
bool fitsDocument(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
        return true;
    }
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// Printable ASCII, tab, line feed, form feed and carriage return: what
// every document carries as it is.
bool isPlainAscii(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The end of the plain ASCII run from there on, looked at sixteen bytes at
// a time where the processor can.
std::size_t plainRunEnd(std::string_view text, std::size_t from)
{
#if defined(__SSE2__)
    for (; text.size() - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
        const __m128i offset = _mm_sub_epi8(block, _mm_set1_epi8(0x20));
        const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(0x7E - 0x20)), offset);
        const __m128i plain =
            _mm_or_si128(_mm_or_si128(printable, _mm_or_si128(is('\t'), is('\n'))), _mm_or_si128(is('\f'), is('\r')));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
        if (mask != 0xFFFF) {
            return from + static_cast<std::size_t>(__builtin_ctz(~mask));
        }
    }
#endif
    while (from < text.size() && isPlainAscii(static_cast<unsigned char>(text[from]))) {
        ++from;
    }
    return from;
}

// Printable ASCII but "$", tab, line feed and carriage return: what a deck
// carries as it is.
struct DeckTable {
    bool plain[256];
    constexpr DeckTable() : plain()
    {
        for (int c = 0x20; c < 0x7F; ++c) {
            plain[c] = c != '$';
        }
        plain[static_cast<unsigned char>('\t')] = plain[static_cast<unsigned char>('\n')] =
            plain[static_cast<unsigned char>('\r')] = true;
    }
};
constexpr DeckTable kDeck;

// deckText() appended to out. Plain runs, nearly all of the text, go over
// in one piece; every other character is looked at on its own.
void appendDeckText(std::string& out, std::string_view markup)
{
    for (std::size_t i = 0; i < markup.size();) {
        const std::size_t runStart = i;
        while (i < markup.size() && kDeck.plain[static_cast<unsigned char>(markup[i])]) {
            ++i;
        }
        out.append(markup.data() + runStart, i - runStart);
        if (i == markup.size()) {
            break;
        }
        char32_t c = 0;
        const std::size_t length = utf8Sequence(markup.substr(i), c);
        if (length == 0) {
            ++i;
            continue;
        }
        if (fitsDeck(c)) {
            out.append(markup.data() + i, length);
            if (c == '$') {
                out += '$';
            }
        }
        i += length;
    }
}

} // namespace

std::size_t utf8Sequence(std::string_view text, char32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

std::string documentText(std::string_view page, bool utf8)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(page.size());
    for (std::size_t i = 0; i < page.size();) {
        // Plain ASCII text, nearly all of a page, goes over in runs.
        const std::size_t runStart = i;
        i = plainRunEnd(page, i);
        out.append(page.substr(runStart, i - runStart));
        if (i == page.size()) {
            break;
        }
        char32_t c = static_cast<unsigned char>(page[i]);
        std::size_t length = 1;
        if (utf8) {
            length = utf8Sequence(page.substr(i), c);
        }
        if (length == 0 || (utf8 ? !fitsDocument(c) : c < 0x80 && !fitsDocument(c))) {
            out += utf8 ? kReplacement : "?";
            i += length == 0 ? 1 : length;
            continue;
        }
        out.append(page.substr(i, length));
        i += length;
    }
    return out;
}

std::string deckText(std::string_view markup)
{
    std::string out;
    out.reserve(markup.size());
    appendDeckText(out, markup);
    return out;
}

std::string text(std::string_view value, Dialect dialect)
{
    return dialect == Dialect::Wml ? deckText(htmlText(value)) : htmlText(value);
}

std::string attr(std::string_view value, Dialect dialect) { return text(value, dialect); }

void appendText(std::string& out, std::string_view value, Dialect dialect)
{
    if (dialect == Dialect::Wml) {
        appendDeckText(out, htmlText(value));
    } else {
        appendHtmlText(out, value);
    }
}

void appendUrl(std::string& out, std::string_view value) { appendUrlEncoded(out, value); }

// URL encoding leaves none of the characters that attr() references (its
// output holds letters, digits, "*-./@_", "+" and "%XX" only), so the
// encoded text stands in an attribute as it is.
std::string url(std::string_view value) { return urlEncode(value); }

bool isScriptTarget(std::string_view value)
{
    // Browsers drop leading blanks and control characters of a URL and tab,
    // line feed and carriage return anywhere in it before they read its scheme.
    std::size_t start = 0;
    while (start < value.size() && static_cast<unsigned char>(value[start]) <= ' ') {
        ++start;
    }
    static constexpr std::size_t kLongest = sizeof "javascript" - 1;
    char scheme[kLongest];
    std::size_t length = 0;
    for (std::size_t i = start; i < value.size(); ++i) {
        const char c = value[i];
        if (c == ':') {
            const std::string_view read(scheme, length);
            return read == "javascript" || read == "vbscript" || read == "data";
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (length == kLongest) {
            return false; // longer than every script scheme
        }
        scheme[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return false;
}

} // namespace markup

namespace markup {

namespace {

const char* const kSwitchNames[] = {"html", "body", "table", "p"};

// " name=\"value\"" for each, and a blank after the last.
void appendAttributes(std::string& out, std::initializer_list<Attribute> attributes)
{
    if (attributes.size() == 0) {
        return;
    }
    for (const Attribute& attribute : attributes) {
        out += ' ';
        out += attribute.name;
        out += "=\"";
        out += attribute.value;
        out += '"';
    }
    out += ' ';
}

} // namespace

std::string Switches::next(Switch element, std::initializer_list<Attribute> attributes)
{
    bool& isOpen = open[static_cast<int>(element)];
    const char* name = kSwitchNames[static_cast<int>(element)];
    std::string tag = isOpen ? "</" : "<";
    tag += name;
    if (!isOpen) {
        appendAttributes(tag, attributes);
    }
    tag += '>';
    isOpen = !isOpen;
    return tag;
}

std::string empty(const char* name, std::initializer_list<Attribute> attributes)
{
    std::string tag = "<";
    tag += name;
    appendAttributes(tag, attributes);
    tag += " />";
    return tag;
}

} // namespace markup
