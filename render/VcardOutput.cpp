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

using std::endl;

namespace {

// Every vCard version ends its lines so.
const char* const kLineEnd = "\r\n";

bool isAddressProperty(const std::string& property) { return strncasecmp(property.c_str(), "ADR", 3) == 0; }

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
    return field.values.empty() ? std::string() : field.values.front().bytes;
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
                lines.push_back({property, {value.bytes}});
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

void writeLine(const Page& request, const CardLine& line, bool version21)
{
    // 2.1 has no escape for a line break: such a value travels quoted-printable.
    const bool quoted = version21 && holdsLineBreak(line);
    std::string value;
    for (std::size_t i = 0; i < line.components.size(); ++i) {
        value += (i == 0 ? "" : ";") + escaped(line.components[i], !version21);
    }
    request.out << line.property << (quoted ? ";ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(value) : ":" + value)
         << kLineEnd;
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
    }
    request.out << "begin:vcard" << kLineEnd << "VERSION:" << version << kLineEnd;
    // The org line is written even when VcardOrgName is empty.
    writeLine(request, lines.front(), version21);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            writeLine(request, lines[i], version21);
        }
    }
    request.out << "end:vcard" << kLineEnd << std::flush;
}

namespace {

// The key reduced to letters, digits, blank, "-", "." and "_" of ASCII,
// for browsers that read only the plain file name.
std::string plainFileName(const std::string& key)
{
    std::string name;
    for (const char c : key) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x80 && isalnum(u)) || c == ' ' || c == '-' || c == '.' || c == '_') {
            name += c;
        }
    }
    return name.empty() ? std::string("vcard") : name;
}

// The key as an extended parameter value (UTF-8, percent-encoded).
std::string encodedFileName(const std::string& key)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : key) {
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

void writeVcardHeaders(const Page& request, const std::string& key)
{
    request.out << "Content-type: text/x-vcard; charset=" << request.settings.getVcardCharset()
                << "; filename=\"vcard.vcf\"" << endl;
    request.out << "Content-Transfer-Encoding: 7bit" << endl;
    request.out << attachmentHeader(key, ".vcf") << endl;
    request.out << endl;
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

void sendVcardFile(Page& request, const std::string& key, const std::vector<CollectedEntry>& entries)
{
    writeVcardHeaders(request, key);
    for (const CollectedEntry& entry : entries) {
        renderEntry(request, RenderMode::Vcard, entry);
    }
}
