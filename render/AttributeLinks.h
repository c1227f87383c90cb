// Attribute values written as web links, images and WAP telephony links,
// and the directory and mail links of a result row. Every directory value
// is escaped where it enters the markup; the records' prefixes, link texts
// and alt texts are the administrator's and are written unchanged. Each
// writer appends to a string of the caller's: a result row is built in one
// piece.
#pragma once

#include <string>
#include <string_view>

#include "config/Records.h"
#include "text/Markup.h"

class DomainSettings;
class Page;
struct CollectedEntry;

// The records that decide how a field's values are written, looked up
// once per page: the first UrlAttribute for the attribute name, else the
// first ImgAttribute, and the first WtaiAttribute. Names match exactly,
// letter case included.
struct ValueRecords {
    const UrlAttribute* url = nullptr;
    const ImgAttribute* img = nullptr;
    const WtaiAttribute* wtai = nullptr;
};
ValueRecords valueRecords(const DomainSettings& settings, const std::string& attribute);

// Appends one displayable value as its record's link or image, else as
// text. A value that would make a script target (javascript:, vbscript:,
// data:) is written as text in place of the link or image.
void appendAttributeValue(std::string& out, const Page& request, const ValueRecords& records, std::string_view value);

// The same, written to the page.
void writeAttributeValue(const Page& request, const std::string& fieldAttribute, const std::string& value);

// Appends the Dial and Add links of a telephone value. position2 and
// position3 are the entry's values at field positions 2 and 3 (empty when
// the domain lacks them), written back to back into the Add target. The
// information page gives the Dial link its empty title when the record
// asks for one.
void appendWtaiLinks(std::string& out, const Page& request, const WtaiAttribute& record, std::string_view value,
                     std::string_view position2, std::string_view position3, bool informationPage);

void writeWtaiLinks(const Page& request, const WtaiAttribute& record, const std::string& value, const std::string& position2,
                    const std::string& position3, bool informationPage);

// The text without "-", "(", ")" and blanks; nothing else is removed.
std::string phoneDigits(std::string_view text);

// "<a href=\"ldap://server/dn\">" around the name heading of a result row:
// LdapServer as configured, the DN escaped, neither URL-encoded.
std::string directoryLinkOpening(const Page& request, const std::string& dn);
inline const char* const kDirectoryLinkClosing = "</a>";

// "<a href=\"mailto:value\">value</a>", the value escaped in both places.
void appendMailLink(std::string& out, std::string_view value, markup::Dialect dialect = markup::Dialect::Html);
std::string mailLink(const std::string& value, markup::Dialect dialect = markup::Dialect::Html);

// How a result row or an information page writes a field's values.
struct ValueStyle {
    bool informationPage; // the WTAI links in the information page's form
    bool mailLinks;       // mail values as mail links (result rows)
    const char* separator; // between two values: "<br>", "<br/>" in decks
};

// Appends every displayable value of the entry's field at a position, in
// directory order and separated as the style says: each through the value
// writer (or as a mail link), followed by its telephony links when a
// WtaiAttribute applies to the field. Appends nothing when no value is
// displayable.
void appendFieldValues(std::string& out, const Page& request, const CollectedEntry& entry, int position,
                       const ValueRecords& records, const ValueStyle& style);
// The same for a page that writes one entry, into the response.
void writeFieldValues(const Page& request, const CollectedEntry& entry, int position, const ValueStyle& style);
