// Attribute links: web links, images, WAP telephony, directory and mail links.

#include "render/AttributeLinks.h"

#include <iostream>

#include "cgi/Globals.h"
#include "text/Markup.h"
#include "text/UrlCoding.h"
#include "render/EntryValues.h"

namespace {

// "http://" when the record asks for it, the record's prefix, the value.
std::string linkTarget(bool httpPrefix, const std::string& prefix, const std::string& value)
{
    return (httpPrefix ? "http://" : "") + prefix + markup::attr(value);
}

void writeUrlLink(const UrlAttribute& record, const std::string& value)
{
    std::cout << "<a href=\"" << linkTarget(record.httpPrefix, record.targetPrefix, value) << "\">"
              << record.linkText << "</a>";
}

void writeImage(const ImgAttribute& record, const std::string& value)
{
    std::cout << "<img src=\"" << linkTarget(record.httpPrefix, record.sourcePrefix, value) << "\"";
    if (!record.altText.empty()) {
        std::cout << " alt=\"" << record.altText << "\"";
    }
    std::cout << ">";
}

// The name of a phone book entry: the two parts separated by a blank,
// percent-encoded for the URI (a blank as %20: this is no query string).
std::string phoneBookName(const std::string& first, const std::string& second)
{
    const std::string name = first + (first.empty() || second.empty() ? "" : " ") + second;
    std::string encoded;
    for (const char c : urlEncode(name.c_str())) {
        encoded += c == '+' ? std::string("%20") : std::string(1, c);
    }
    return markup::attr(encoded);
}

} // namespace

void writeAttributeValue(const std::string& fieldAttribute, const std::string& value)
{
    const int url = settings.findUrlAttribute(fieldAttribute);
    const int img = url < 0 ? settings.findImgAttribute(fieldAttribute) : -1;
    if ((url < 0 && img < 0) || markup::isScriptTarget(value)) {
        std::cout << markup::text(value);
    } else if (url >= 0) {
        writeUrlLink(settings.urlAttribute(url), value);
    } else {
        writeImage(settings.imgAttribute(img), value);
    }
}

void writeWtaiLinks(const WtaiAttribute& record, const std::string& value, const std::string& position2,
                    const std::string& position3, bool informationPage)
{
    const std::string digits = markup::attr(phoneDigits(value));
    if (record.dial) {
        std::cout << " [<a href=\"wtai://wp/mc;" << digits << "\"";
        if (informationPage && record.dialTitle) {
            std::cout << " title=\"\"";
        }
        std::cout << ">Dial</a>]";
    }
    if (record.addToPhonebook) {
        std::cout << " [<a href=\"wtai://wp/ap;" << digits << ";" << phoneBookName(position2, position3)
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

std::string directoryLinkOpening(const std::string& dn)
{
    return "<a href=\"ldap://" + settings.getLdapServer() + "/" + markup::attr(dn) + "\">";
}

std::string mailLink(const std::string& value)
{
    return "<a href=\"mailto:" + markup::attr(value) + "\">" + markup::text(value) + "</a>";
}

void writeFieldValue(const CollectedEntry& entry, int position, bool informationPage)
{
    const std::string& attribute = settings.field(position).attribute;
    const std::string& value = entry.at(position).value;
    writeAttributeValue(attribute, value);
    const int wtai = settings.findWtaiAttribute(attribute);
    if (wtai >= 0) {
        writeWtaiLinks(settings.wtaiAttribute(wtai), value, entry.at(2).value, entry.at(3).value, informationPage);
    }
}
