#include "html5/EntryMarkup.h"

#include <cctype>

#include "text/Markup.h"
#include "render/Page.h"
#include "render/OutputPasses.h"
#include "config/DomainSettings.h"

namespace html5 {

namespace {

std::string prefixed(bool httpPrefix, const std::string& prefix, std::string_view value)
{
    std::string target = (httpPrefix ? "http://" : "") + prefix;
    target += value;
    return markup::attr(target);
}

std::string valueMarkup(const DomainSettings& settings, const FieldDefinition& field, const FieldValue& collected,
                        std::string_view value, PhotoSize photo)
{
    if (collected.isMail) {
        return "<a href=\"" + markup::attr(mailTarget(value)) + "\">" + markup::text(value) + "</a>";
    }
    const int wtai = settings.findWtaiAttribute(field.attribute);
    if (wtai >= 0 && settings.wtaiAttribute(wtai).dial) {
        const std::string target = telephoneTarget(value);
        if (!target.empty()) {
            return "<a href=\"tel:" + markup::attr(target) + "\">" + markup::text(value) + "</a>";
        }
        return markup::text(value);
    }
    if (markup::isScriptTarget(value)) {
        return markup::text(value);
    }
    const int url = settings.findUrlAttribute(field.attribute);
    if (url >= 0) {
        const UrlAttribute& record = settings.urlAttribute(url);
        return "<a href=\"" + prefixed(record.httpPrefix, record.targetPrefix, value) + "\">" + record.linkText +
               "</a>";
    }
    const int img = settings.findImgAttribute(field.attribute);
    if (img >= 0) {
        const ImgAttribute& record = settings.imgAttribute(img);
        return std::string("<img class=\"") + (photo == PhotoSize::Thumbnail ? "thumb" : "photo") + "\" src=\"" +
               prefixed(record.httpPrefix, record.sourcePrefix, value) + "\" alt=\"" +
               markup::attr(record.altText) + "\">";
    }
    return markup::text(value);
}

} // namespace

std::string telephoneTarget(std::string_view value)
{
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
        out += valueMarkup(settings, settings.field(position), collected, value, photo);
    }
    return out;
}

std::string entryName(const Page& request, const CollectedEntry& entry, RenderMode mode)
{
    std::string name = nameHeading(request, entry, mode == RenderMode::FullInfo ? RenderMode::ResultRow : mode);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    while (!name.empty() && (name.back() == ',')) {
        name.pop_back();
    }
    if (name.empty() || name.find_first_not_of(" ,") == std::string::npos) {
        return markup::text(entry.key().value);
    }
    return name;
}

} // namespace html5
