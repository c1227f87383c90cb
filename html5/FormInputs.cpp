#include "html5/FormInputs.h"

#include <strings.h>

#include "config/DomainSettings.h"
#include "html5/PageParts.h"
#include "render/ModifyFormKeys.h"
#include "text/Markup.h"

namespace html5 {

namespace {

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The telephone attributes until the domain names its own.
const char* const kPhoneAttributes[] = {"telephoneNumber", "mobile", "facsimileTelephoneNumber", "pager",
                                        "homePhone"};

struct Token {
    const char* attribute;
    const char* token;
};

const Token kAutocompleteTokens[] = {
    {"givenName", "given-name"},     {"sn", "family-name"},          {"title", "organization-title"},
    {"mail", "email"},               {"telephoneNumber", "tel"},     {"mobile", "tel"},
    {"homePhone", "tel"},            {"street", "street-address"},   {"postalAddress", "street-address"},
    {"l", "address-level2"},         {"postalCode", "postal-code"},  {"c", "country-name"},
    {"co", "country-name"},          {"o", "organization"},
};

// The attribute of an input, the line of its label and where its text goes.
struct InputPlace {
    std::string id;
    std::string name;
    std::string accessibleName; // empty: the field's label element names it
};

std::string singleLine(const InputKind& kind, const InputPlace& place, const std::string& text)
{
    std::string input = std::string("<input type=\"") + kind.type + "\" id=\"" + place.id + "\" name=\"" +
                        markup::attr(place.name) + "\"";
    if (*kind.autocomplete != '\0') {
        // "street-address" names several lines, which only a text area holds.
        const bool street = std::string(kind.autocomplete) == "street-address";
        input += std::string(" autocomplete=\"") + (street ? "address-line1" : kind.autocomplete) + "\"";
    }
    if (!place.accessibleName.empty()) {
        input += " aria-label=\"" + markup::attr(place.accessibleName) + "\"";
    }
    return input + " value=\"" + markup::attr(text) + "\">";
}

std::string textArea(const InputKind& kind, const InputPlace& place, const std::string& text)
{
    std::string area = "<textarea id=\"" + place.id + "\" name=\"" + markup::attr(place.name) + "\" rows=\"3\"";
    if (*kind.autocomplete != '\0') {
        area += std::string(" autocomplete=\"") + kind.autocomplete + "\"";
    }
    if (!place.accessibleName.empty()) {
        area += " aria-label=\"" + markup::attr(place.accessibleName) + "\"";
    }
    // A line break right after the start tag would be dropped by the parser.
    return area + ">" + (text.empty() || text.front() != '\n' ? "" : "\n") + markup::text(text) + "</textarea>";
}

} // namespace

bool isPhoneAttribute(const DomainSettings&, const std::string& attribute)
{
    for (const char* name : kPhoneAttributes) {
        if (sameName(attribute, name)) {
            return true;
        }
    }
    return false;
}

InputKind inputKind(const DomainSettings& settings, const std::string& attribute)
{
    InputKind kind;
    for (const Token& token : kAutocompleteTokens) {
        if (sameName(attribute, token.attribute)) {
            kind.autocomplete = token.token;
        }
    }
    if (isPhoneAttribute(settings, attribute)) {
        kind.type = "tel";
    } else if (sameName(attribute, "mail")) {
        kind.type = "email";
    } else if (settings.findUrlAttribute(attribute) >= 0) {
        kind.type = "url";
    }
    return kind;
}

std::string fieldInputs(const DomainSettings& settings, int position, const FieldValue& value)
{
    const FieldDefinition& field = settings.field(position);
    const InputKind kind = inputKind(settings, field.attribute);
    const bool postal = form_values::isPostalAttribute(field.attribute);
    const std::string shownKey = shownValueKey(field.attribute);
    std::string inputs;
    std::string notEditable;
    int count = 0;
    auto place = [&](const std::string& accessibleName) {
        InputPlace at{"field-" + std::to_string(position) + (count == 0 ? "" : "-" + std::to_string(count)),
                      field.attribute, count == 0 ? std::string() : accessibleName};
        ++count;
        return at;
    };
    for (const StoredValue& stored : value.values) {
        const bool multiLine = form_values::isMultiLine(stored.bytes);
        const bool lines = postal || multiLine;
        if (!stored.plain && !multiLine) {
            notEditable = "<span class=\"muted\">(not editable here)</span>";
            continue;
        }
        const std::string text = form_values::editableText(field.attribute, stored.bytes);
        const InputPlace at = place(field.label + " " + std::to_string(count + 1));
        inputs += (lines ? textArea(kind, at, text) : singleLine(kind, at, text)) +
                  hidden(shownKey, form_values::encodeShown(stored.bytes));
    }
    if (count == 0 && !notEditable.empty()) {
        return "<span>(not editable here)</span>\n"; // a photo, say: nothing typed can stand for it
    }
    // One more input adds a value; its empty shown value marks a form that
    // carries what it showed, also for a field that showed nothing.
    const InputPlace at = place(field.label + ", another value");
    inputs += (postal ? textArea(kind, at, std::string()) : singleLine(kind, at, std::string())) +
              hidden(shownKey, std::string());
    return "<div class=\"values\">" + inputs + notEditable + "</div>\n";
}

} // namespace html5
