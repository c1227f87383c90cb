// Attribute links: web links, images, WAP telephony, directory and mail links.

#include "render/AttributeLinks.h"

#include "render/Page.h"
#include "search/EntryValues.h"
#include "text/Markup.h"
#include "text/UrlCoding.h"

namespace {

// "http://" when the record asks for it, the record's prefix, the value.
void appendLinkTarget(std::string& out, const Page& request, bool httpPrefix, const std::string& prefix,
                      std::string_view value)
{
    if (httpPrefix) {
        out += "http://";
    }
    out += prefix;
    markup::appendText(out, value, request.dialect());
}

void appendUrlLink(std::string& out, const Page& request, const UrlAttribute& record, std::string_view value)
{
    out += "<a href=\"";
    appendLinkTarget(out, request, record.httpPrefix, record.targetPrefix, value);
    out += "\">";
    out += record.linkText;
    out += "</a>";
}

// In a deck the element closes itself, and its alt text, which WML asks
// for, is empty when the record has none.
void appendImage(std::string& out, const Page& request, const ImgAttribute& record, std::string_view value)
{
    const bool deck = request.wmlPage();
    out += "<img src=\"";
    appendLinkTarget(out, request, record.httpPrefix, record.sourcePrefix, value);
    out += '"';
    if (!record.altText.empty() || deck) {
        out += " alt=\"";
        out += record.altText;
        out += '"';
    }
    out += deck ? "/>" : ">";
}

// The name of a phone book entry: the two parts separated by a blank,
// percent-encoded for the URI (a blank as %20: this is no query string).
// The encoded name holds nothing that markup would escape.
void appendPhoneBookName(std::string& out, std::string_view first, std::string_view second)
{
    appendPercentEncoded(out, first);
    if (!first.empty() && !second.empty()) {
        out += "%20";
    }
    appendPercentEncoded(out, second);
}

bool isDialSeparator(char c) { return c == '-' || c == '(' || c == ')' || c == ' '; }

// phoneDigits(value) escaped. In HTML the escaping leaves the separators
// alone and writes none, so the value is escaped in place and its
// separators dropped after; a deck's escaping may drop bytes around them,
// so there they go first.
void appendDialDigits(std::string& out, std::string_view value, markup::Dialect dialect)
{
    if (dialect != markup::Dialect::Html) {
        markup::appendText(out, phoneDigits(value), dialect);
        return;
    }
    const std::size_t start = out.size();
    markup::appendText(out, value, dialect);
    std::size_t kept = start;
    for (std::size_t i = start; i < out.size(); ++i) {
        if (!isDialSeparator(out[i])) {
            out[kept++] = out[i];
        }
    }
    out.resize(kept);
}

} // namespace

ValueRecords valueRecords(const DomainSettings& settings, const std::string& attribute)
{
    ValueRecords records;
    const int url = settings.findUrlAttribute(attribute);
    const int img = url < 0 ? settings.findImgAttribute(attribute) : -1;
    const int wtai = settings.findWtaiAttribute(attribute);
    records.url = url >= 0 ? &settings.urlAttribute(url) : nullptr;
    records.img = img >= 0 ? &settings.imgAttribute(img) : nullptr;
    records.wtai = wtai >= 0 ? &settings.wtaiAttribute(wtai) : nullptr;
    return records;
}

void appendAttributeValue(std::string& out, const Page& request, const ValueRecords& records, std::string_view value)
{
    if ((records.url == nullptr && records.img == nullptr) || markup::isScriptTarget(value)) {
        markup::appendText(out, value, request.dialect());
    } else if (records.url != nullptr) {
        appendUrlLink(out, request, *records.url, value);
    } else {
        appendImage(out, request, *records.img, value);
    }
}

void writeAttributeValue(const Page& request, const std::string& fieldAttribute, const std::string& value)
{
    std::string out;
    appendAttributeValue(out, request, valueRecords(request.settings, fieldAttribute), value);
    request.out << out;
}

void appendWtaiLinks(std::string& out, const Page& request, const WtaiAttribute& record, std::string_view value,
                     std::string_view position2, std::string_view position3, bool informationPage)
{
    // Both links carry the same digits: the second copies the first's.
    std::size_t digits = std::string::npos;
    std::size_t digitsLength = 0;
    auto appendDigits = [&] {
        if (digits != std::string::npos) {
            out.append(out, digits, digitsLength);
            return;
        }
        digits = out.size();
        appendDialDigits(out, value, request.dialect());
        digitsLength = out.size() - digits;
    };
    if (record.dial) {
        out += " [<a href=\"wtai://wp/mc;";
        appendDigits();
        out += '"';
        if (informationPage && record.dialTitle) {
            out += " title=\"\"";
        }
        out += ">Dial</a>]";
    }
    if (record.addToPhonebook) {
        out += " [<a href=\"wtai://wp/ap;";
        appendDigits();
        out += ';';
        appendPhoneBookName(out, position2, position3);
        out += "\">Add</a>]";
    }
}

void writeWtaiLinks(const Page& request, const WtaiAttribute& record, const std::string& value,
                    const std::string& position2, const std::string& position3, bool informationPage)
{
    std::string out;
    appendWtaiLinks(out, request, record, value, position2, position3, informationPage);
    request.out << out;
}

std::string phoneDigits(std::string_view text)
{
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        if (!isDialSeparator(c)) {
            digits += c;
        }
    }
    return digits;
}

void appendMailLink(std::string& out, std::string_view value, markup::Dialect dialect)
{
    out += "<a href=\"mailto:";
    const std::size_t escaped = out.size();
    markup::appendText(out, value, dialect);
    const std::size_t length = out.size() - escaped;
    out += "\">";
    out.append(out, escaped, length); // the same escaped value again
    out += "</a>";
}

std::string directoryLinkOpening(const Page& request, const std::string& dn)
{
    return "<a href=\"ldap://" + request.settings.getLdapServer() + "/" + markup::attr(dn, request.dialect()) + "\">";
}

std::string mailLink(const std::string& value, markup::Dialect dialect)
{
    std::string out;
    appendMailLink(out, value, dialect);
    return out;
}

void appendFieldValues(std::string& out, const Page& request, const CollectedEntry& entry, int position,
                       const ValueRecords& records, const ValueStyle& style)
{
    const FieldValue& field = entry.at(position);
    bool first = true;
    for (const StoredValue& value : field.values) {
        if (!value.plain) {
            continue;
        }
        if (!first) {
            out += style.separator;
        }
        first = false;
        if (style.mailLinks && field.isMail) {
            appendMailLink(out, value.bytes, request.dialect());
            continue;
        }
        appendAttributeValue(out, request, records, value.bytes);
        if (records.wtai != nullptr) {
            appendWtaiLinks(out, request, *records.wtai, value.bytes, entry.at(2).value, entry.at(3).value,
                            style.informationPage);
        }
    }
}

void writeFieldValues(const Page& request, const CollectedEntry& entry, int position, const ValueStyle& style)
{
    std::string values;
    const ValueRecords records = valueRecords(request.settings, request.settings.field(position).attribute);
    appendFieldValues(values, request, entry, position, records, style);
    request.out << values;
}
