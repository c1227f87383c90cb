// The vCard download of an entry: its own HTTP headers, then one vCard per
// entry whose cn equals the requested key. vCard bodies carry the values
// without markup escaping, escaped only as the card's version requires.

#include <strings.h>

#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "render/Page.h"
#include "render/ResultListing.h"
#include "render/Actions.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"
#include "text/Markup.h"
#include "text/Transliteration.h"
#include "text/UrlCoding.h"

using std::endl;

namespace {

// Every vCard version ends its lines so.
const char* const kLineEnd = "\r\n";

bool isAddressProperty(const std::string& property) { return strncasecmp(property.c_str(), "ADR", 3) == 0; }

bool isNameProperty(const std::string& property)
{
    return strncasecmp(property.c_str(), "N", 1) == 0 && (property.size() == 1 || property[1] == ';');
}

// The components that 3.0 and 4.0 define for the structured properties:
// family, given, additional names, prefixes, suffixes; post office box,
// extended address, street, locality, region, postal code, country.
std::size_t definedComponents(const std::string& property)
{
    if (isNameProperty(property)) {
        return 5;
    }
    return isAddressProperty(property) ? 7 : 0;
}

bool isComponent(const std::string& property) { return !property.empty() && property[0] == '+'; }

// One property line: the configured name with its parameters, and the
// components of its value, which ";" separates.
struct CardLine {
    std::string property;
    std::vector<std::string> components;

    bool empty() const
    {
        for (const std::string& component : components) {
            if (!component.empty()) {
                return false;
            }
        }
        return true;
    }
};

// True when the next field that is part of the card continues this one.
bool continuedAfter(const Page& request, int position)
{
    for (int j = position + 1; j < request.settings.getFieldCount(); ++j) {
        const std::string& property = request.settings.field(j).vcardProperty;
        if (!property.empty()) {
            return isComponent(property);
        }
    }
    return false;
}

std::string firstValue(const FieldValue& field)
{
    return field.values.empty() ? std::string() : std::string(field.values.front().bytes);
}

// The org line comes first; "+" fields continue the line before them (the
// org line when no property precedes them), an empty one keeping its place.
// A property that "+" fields continue, and an address, takes the field's
// first value; any other property gets a line for each value.
std::vector<CardLine> cardLines(const Page& request, const CollectedEntry& entry)
{
    std::vector<CardLine> lines{{"org", {request.settings.getVcardOrgName()}}};
    std::size_t continued = 0;
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        const std::string& property = request.settings.field(j).vcardProperty;
        const FieldValue& field = entry.at(j);
        if (property.empty()) {
            continue;
        }
        if (isComponent(property)) {
            lines[continued].components.push_back(firstValue(field));
            continue;
        }
        const bool address = isAddressProperty(property);
        if (address || continuedAfter(request, j)) {
            CardLine line{property, {}};
            if (address) {
                line.components = {"", ""};
            }
            line.components.push_back(firstValue(field));
            lines.push_back(line);
        } else {
            for (const StoredValue& value : field.values) {
                lines.push_back({property, {std::string(value.bytes)}});
            }
        }
        continued = lines.size() - 1;
    }
    return lines;
}

bool holdsLineBreak(const CardLine& line)
{
    for (const std::string& component : line.components) {
        if (component.find_first_of("\r\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The backslash escapes every reader knows: "\\", "\;" and "\,", and in
// 3.0 and 4.0 "\n" for a line break. Commas are escaped in 2.1 too, as
// readers commonly split 2.1 values at them as well.
std::string escaped(const std::string& value, bool breaksAsEscapes)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' || c == ';' || c == ',') {
            out += '\\';
            out += c;
        } else if (breaksAsEscapes && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
                ++i;
            }
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Quoted-printable: printable ASCII stays, except "=" and a blank that
// ends the value; every other byte becomes "=" and two hex digits.
std::string quotedPrintable(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool lastBlank = c == ' ' && i + 1 == text.size();
        if (c >= ' ' && c <= '~' && c != '=' && !lastBlank) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return out;
}

bool holdsNonAscii(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// The parameter that tells a 2.1 reader how to decode a value beyond
// ASCII; none while the charset is ASCII's, which could not describe it.
std::string charsetParameter(const Page& request, const std::string& value)
{
    const std::string& charset = request.settings.getVcardCharset();
    if (charset.empty() || strcasecmp(charset.c_str(), "us-ascii") == 0 || !holdsNonAscii(value)) {
        return std::string();
    }
    return ";CHARSET=" + charset;
}

// A content line of 3.0 and 4.0 is at most 75 octets: a longer one
// continues on lines that begin with a blank, each cut between two
// characters, never inside one's UTF-8 sequence.
std::string folded(const std::string& line)
{
    const std::size_t limit = 75;
    std::string out;
    std::size_t start = 0;
    std::size_t room = limit;
    while (line.size() - start > room) {
        std::size_t cut = start + room;
        while (cut > start + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.append(line, start, cut - start);
        out += kLineEnd;
        out += ' ';
        start = cut;
        room = limit - 1;
    }
    out.append(line, start, std::string::npos);
    return out;
}

void writeContentLine(const Page& request, const std::string& line, bool version21)
{
    request.out << (version21 ? line : folded(line)) << kLineEnd;
}

void writeLine(const Page& request, const CardLine& line, bool version21)
{
    // 2.1 has no escape for a line break: such a value travels quoted-printable.
    const bool quoted = version21 && holdsLineBreak(line);
    std::string value;
    for (std::size_t i = 0; i < line.components.size(); ++i) {
        value += (i == 0 ? "" : ";") + escaped(line.components[i], !version21);
    }
    const std::string property = line.property + (version21 ? charsetParameter(request, value) : std::string());
    writeContentLine(request,
                     property + (quoted ? ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(value) : ":" + value),
                     version21);
}

// The photo in the form of each version. 2.1 folds it as 3.0 does and ends
// the base64 value with an empty line, as 2.1 asks of base64 values.
void writePhoto(const Page& request, const std::string& jpeg, const std::string& version)
{
    if (jpeg.empty()) {
        return;
    }
    const std::string data = base64(jpeg);
    if (version == "2.1") {
        request.out << folded("PHOTO;ENCODING=BASE64;TYPE=JPEG:" + data) << kLineEnd << kLineEnd;
    } else if (version == "3.0") {
        writeContentLine(request, "PHOTO;ENCODING=b;TYPE=JPEG:" + data, false);
    } else {
        writeContentLine(request, "PHOTO:data:image/jpeg;base64," + data, false);
    }
}

} // namespace

void writeVcard(const Page& request, const CollectedEntry& entry)
{
    const std::string& version = request.settings.getVcardVersion();
    const bool version21 = version == "2.1";
    std::vector<CardLine> lines = cardLines(request, entry);
    for (CardLine& line : lines) {
        while (line.components.size() > 1 && line.components.back().empty()) {
            line.components.pop_back();
        }
        if (!version21 && line.components.size() < definedComponents(line.property)) {
            line.components.resize(definedComponents(line.property));
        }
    }
    request.out << "begin:vcard" << kLineEnd << "VERSION:" << version << kLineEnd;
    // The org line is written even when VcardOrgName is empty.
    writeLine(request, lines.front(), version21);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            writeLine(request, lines[i], version21);
        }
    }
    writePhoto(request, entry.photo, version);
    request.out << "end:vcard" << kLineEnd << std::flush;
}

namespace {

// What a saved file's name must not hold: path separators, control
// characters and the bidirectional controls, which can disguise the
// extension ("gpj.vcf" shown as "fcv.jpg").
bool unsafeInFileName(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\' || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Leading dots would hide the file or name a folder (".."); blanks at the
// edges are dropped by browsers anyway.
std::string withoutLeadingDots(std::string name)
{
    const std::size_t start = name.find_first_not_of(". ");
    name.erase(0, start == std::string::npos ? name.size() : start);
    const std::size_t end = name.find_last_not_of(' ');
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name;
}

// The key without what a file name must not hold; bytes that are not
// UTF-8 are left out too.
std::string safeFileName(const std::string& key)
{
    std::string name;
    for (std::size_t i = 0; i < key.size();) {
        char32_t c = 0;
        const std::size_t length = markup::utf8Sequence(std::string_view(key).substr(i), c);
        if (length == 0) {
            ++i;
            continue;
        }
        if (!unsafeInFileName(c)) {
            name.append(key, i, length);
        }
        i += length;
    }
    return withoutLeadingDots(name);
}

// The key under Latin letters, reduced to letters, digits, blank, "-", "."
// and "_" of ASCII, for browsers that read only the plain file name. ICU is
// loaded only for a name beyond ASCII.
std::string plainFileName(const std::string& key)
{
    std::string safe = safeFileName(key);
    if (holdsNonAscii(safe)) {
        safe = latinAscii(safe);
    }
    std::string name;
    for (const char c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x80 && isalnum(u)) || c == ' ' || c == '-' || c == '.' || c == '_') {
            name += c;
        }
    }
    name = withoutLeadingDots(name);
    return name.empty() ? std::string("vcard") : name;
}

// The key as an extended parameter value (UTF-8, percent-encoded).
std::string encodedFileName(const std::string& key)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::string safe = safeFileName(key);
    if (safe.empty()) {
        return "vcard";
    }
    std::string out;
    for (const char c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x80 && isalnum(u)) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 0x0F];
        }
    }
    return out;
}

void writeVcardHeaders(const Page& request, const std::string& key, const std::string& extraHeaders = std::string())
{
    // 3.0 and 4.0 cards are UTF-8 by definition, under their registered
    // media type; HTTP has no Content-Transfer-Encoding.
    if (request.settings.getVcardVersion() == "2.1") {
        request.out << "Content-type: text/x-vcard; charset=" << request.settings.getVcardCharset()
                    << "; filename=\"vcard.vcf\"" << endl;
        request.out << "Content-Transfer-Encoding: 7bit" << endl;
    } else {
        request.out << "Content-Type: text/vcard; charset=utf-8" << endl;
    }
    request.out << attachmentHeader(key, ".vcf") << endl;
    request.out << extraHeaders << endl;
}

} // namespace

std::string attachmentHeader(const std::string& name, const std::string& extension)
{
    return "Content-Disposition: attachment; filename=\"" + plainFileName(name) + extension +
           "\"; filename*=UTF-8''" + encodedFileName(name) + extension;
}

void sendVcard(Page& request, const cgicc::FormEntry& vcard)
{
    writeVcardHeaders(request, vcard.getValue());
    listEntries(request, RenderMode::Vcard, keyFilter(vcard.getValue()));
}

void sendVcardFile(Page& request, const std::string& key, const std::vector<CollectedEntry>& entries,
                   const std::string& extraHeaders)
{
    writeVcardHeaders(request, key, extraHeaders);
    for (const CollectedEntry& entry : entries) {
        renderEntry(request, RenderMode::Vcard, entry);
    }
}
