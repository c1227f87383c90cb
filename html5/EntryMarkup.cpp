/*
 * Turns the collected values of one directory entry into pieces of page markup. fieldMarkup walks
 * the displayable values of one field and hands each to appendValueMarkup, which tries the link
 * and image forms in a fixed order and falls back to plain text. telephoneTarget and mailTarget
 * reduce a value to what may stand in a link address, while the link still shows the value as it
 * was. entryName builds the heading separately, from the name heading or the key.
 */
#include "html5/EntryMarkup.h"

#include <cctype>

#include "text/Markup.h"
#include "render/Page.h"
#include "render/OutputPasses.h"
#include "config/DomainSettings.h"

namespace html5 {

namespace {

void appendPrefixed(std::string& out, bool httpPrefix, const std::string& prefix, std::string_view value)
{
    // Prefix and value are joined before escaping, so the attribute receives one address escaped
    // once.
    std::string target = (httpPrefix ? "http://" : "") + prefix;
    target += value;
    markup::appendText(out, target);
}

// A link "<a href=\"target\">text</a>", both escaped.
void appendLink(std::string& out, std::string_view target, std::string_view text)
{
    out += "<a href=\"";
    markup::appendText(out, target);
    out += "\">";
    markup::appendText(out, text);
    out += "</a>";
}

// One value's markup, appended to the cell's.
void appendValueMarkup(std::string& out, const DomainSettings& settings, const FieldDefinition& field,
                       const FieldValue& collected, std::string_view value, PhotoSize photo)
{
    // The first matching form wins and returns, so a mail value stays a mailto: link even if its
    // attribute is also configured for dialling, links or images.
    if (collected.isMail) {
        appendLink(out, mailTarget(value), value);
        return;
    }
    const int wtai = settings.findWtaiAttribute(field.attribute);
    if (wtai >= 0 && settings.wtaiAttribute(wtai).dial) {
        const std::string target = telephoneTarget(value);
        // A value without any digit, such as "ask reception", has no number to dial and is shown
        // as text.
        if (!target.empty()) {
            appendLink(out, "tel:" + target, value);
        } else {
            markup::appendText(out, value);
        }
        return;
    }
    // This test must stay ahead of the link and image forms: a value that is a script target is
    // then only ever text, never an href or src.
    if (markup::isScriptTarget(value)) {
        markup::appendText(out, value);
        return;
    }
    const int url = settings.findUrlAttribute(field.attribute);
    if (url >= 0) {
        const UrlAttribute& record = settings.urlAttribute(url);
        out += "<a href=\"";
        appendPrefixed(out, record.httpPrefix, record.targetPrefix, value);
        out += "\">";
        out += record.linkText;
        out += "</a>";
        return;
    }
    const int img = settings.findImgAttribute(field.attribute);
    if (img >= 0) {
        const ImgAttribute& record = settings.imgAttribute(img);
        out += "<img class=\"";
        out += photo == PhotoSize::Thumbnail ? "thumb" : "photo";
        out += "\" src=\"";
        appendPrefixed(out, record.httpPrefix, record.sourcePrefix, value);
        out += "\" alt=\"";
        markup::appendText(out, record.altText);
        out += "\">";
        return;
    }
    markup::appendText(out, value);
}

} // namespace

std::string telephoneTarget(std::string_view value)
{
    // Only leading blanks are skipped, and a "+" counts only right after them: "  +1 555-0100"
    // gives "+15550100", while "555+12" gives "55512".
    std::size_t start = 0;
    while (start < value.size() && value[start] == ' ') {
        ++start;
    }
    std::string digits;
    for (std::size_t i = start; i < value.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(value[i]))) {
            digits += value[i];
        }
    }
    if (digits.empty()) {
        return digits;
    }
    return (start < value.size() && value[start] == '+' ? "+" : "") + digits;
}

std::string mailTarget(std::string_view value)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string target = "mailto:";
    for (char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '@' || c == '.' || c == '_' || c == '+' || c == '-') {
            target += c;
        } else {
            // The high four bits give the first hex digit and the low four the second: "?" is 0x3F
            // and becomes "%3F".
            target += '%';
            target += hex[byte >> 4];
            target += hex[byte & 15];
        }
    }
    return target;
}

std::string fieldMarkup(const Page& request, const CollectedEntry& entry, int position, PhotoSize photo)
{
    const DomainSettings& settings = request.settings;
    if (position < 0 || position >= settings.getFieldCount()) {
        return std::string();
    }
    const FieldValue& collected = entry.at(position);
    std::string out;
    for (std::string_view value : collected.shownValues()) {
        if (!out.empty()) {
            out += "<br>";
        }
        appendValueMarkup(out, settings, settings.field(position), collected, value, photo);
    }
    return out;
}

std::string entryName(const Page& request, const CollectedEntry& entry, RenderMode mode)
{
    // FullInfo is replaced by ResultRow for the heading; other modes pass through unchanged.
    std::string name = nameHeading(request, entry, mode == RenderMode::FullInfo ? RenderMode::ResultRow : mode);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    while (!name.empty() && (name.back() == ',')) {
        name.pop_back();
    }
    // Blanks go first, then commas, so "Smith, " becomes "Smith". A heading of mere separators
    // such as " , " is cut to " ", which still counts as no name, and the escaped key is used.
    if (name.empty() || name.find_first_not_of(" ,") == std::string::npos) {
        return markup::text(entry.key().value);
    }
    return name;
}

} // namespace html5
