// Attribute links: web links, images, WAP telephony, directory and mail links.

#include "render/Page.h"
#include "render/AttributeLinks.h"

#include <iostream>

#include "text/Markup.h"
#include "text/UrlCoding.h"
#include "search/EntryValues.h"

namespace {

// "http://" when the record asks for it, the record's prefix, the value.
std::string linkTarget(const Page& request, bool httpPrefix, const std::string& prefix, const std::string& value)
{
    return (httpPrefix ? "http://" : "") + prefix + markup::attr(value, request.dialect());
}

void writeUrlLink(const Page& request, const UrlAttribute& record, const std::string& value)
{
    request.out << "<a href=\"" << linkTarget(request, record.httpPrefix, record.targetPrefix, value) << "\">"
              << record.linkText << "</a>";
}

// In a deck the element closes itself, and its alt text, which WML asks
// for, is empty when the record has none.
void writeImage(const Page& request, const ImgAttribute& record, const std::string& value)
{
    const bool deck = request.wmlPage();
    request.out << "<img src=\"" << linkTarget(request, record.httpPrefix, record.sourcePrefix, value) << "\"";
    if (!record.altText.empty() || deck) {
        request.out << " alt=\"" << record.altText << "\"";
    }
    request.out << (deck ? "/>" : ">");
}

// The name of a phone book entry: the two parts separated by a blank,
// percent-encoded for the URI (a blank as %20: this is no query string).
std::string phoneBookName(const std::string& first, const std::string& second)
{
    const std::string name = first + (first.empty() || second.empty() ? "" : " ") + second;
    std::string encoded;
    for (const char c : urlEncode(name)) {
        encoded += c == '+' ? std::string("%20") : std::string(1, c);
    }
    return markup::attr(encoded);
}

} // namespace

void writeAttributeValue(const Page& request, const std::string& fieldAttribute, const std::string& value)
{
    const int url = request.settings.findUrlAttribute(fieldAttribute);
    const int img = url < 0 ? request.settings.findImgAttribute(fieldAttribute) : -1;
    if ((url < 0 && img < 0) || markup::isScriptTarget(value)) {
        request.out << markup::text(value, request.dialect());
    } else if (url >= 0) {
        writeUrlLink(request, request.settings.urlAttribute(url), value);
    } else {
        writeImage(request, request.settings.imgAttribute(img), value);
    }
}

void writeWtaiLinks(const Page& request, const WtaiAttribute& record, const std::string& value,
                    const std::string& position2, const std::string& position3, bool informationPage)
{
    const std::string digits = markup::attr(phoneDigits(value), request.dialect());
    if (record.dial) {
        request.out << " [<a href=\"wtai://wp/mc;" << digits << "\"";
        if (informationPage && record.dialTitle) {
            request.out << " title=\"\"";
        }
        request.out << ">Dial</a>]";
    }
    if (record.addToPhonebook) {
        request.out << " [<a href=\"wtai://wp/ap;" << digits << ";" << phoneBookName(position2, position3)
                  << "\">Add</a>]";
    }
}

std::string phoneDigits(const std::string& text)
{
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        if (c != '-' && c != '(' && c != ')' && c != ' ') {
            digits += c;
        }
    }
    return digits;
}

std::string directoryLinkOpening(const Page& request, const std::string& dn)
{
    return "<a href=\"ldap://" + request.settings.getLdapServer() + "/" + markup::attr(dn, request.dialect()) + "\">";
}

std::string mailLink(const std::string& value, markup::Dialect dialect)
{
    return "<a href=\"mailto:" + markup::attr(value, dialect) + "\">" + markup::text(value, dialect) + "</a>";
}

void writeFieldValues(const Page& request, const CollectedEntry& entry, int position, const ValueStyle& style)
{
    const std::string& attribute = request.settings.field(position).attribute;
    const FieldValue& field = entry.at(position);
    const int wtai = request.settings.findWtaiAttribute(attribute);
    bool first = true;
    for (const StoredValue& value : field.values) {
        if (!value.plain) {
            continue;
        }
        if (!first) {
            request.out << style.separator;
        }
        first = false;
        if (style.mailLinks && field.isMail) {
            request.out << mailLink(value.bytes, request.dialect());
            continue;
        }
        writeAttributeValue(request, attribute, value.bytes);
        if (wtai >= 0) {
            writeWtaiLinks(request, request.settings.wtaiAttribute(wtai), value.bytes, entry.at(2).value,
                           entry.at(3).value, style.informationPage);
        }
    }
}
