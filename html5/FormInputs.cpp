#include "html5/FormInputs.h"

#include <strings.h>

#include "config/DomainSettings.h"
#include "html5/PageParts.h"
#include "render/ModifyFormKeys.h"
#include "text/Markup.h"
#include "text/Translation.h"

namespace html5 {

const char* const kValuesBox = "<div class=\"values\">";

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

namespace {

// One input of a field: the text it holds, the shown value it carries
// back (encoded; empty for the input that adds a value), and whether it
// takes several lines.
struct ValueInput {
    std::string text;
    std::string shown;
    bool lines = false;
};

std::string describedBy(const std::string& noteId)
{
    return noteId.empty() ? std::string() : " aria-describedby=\"" + noteId + "\" aria-invalid=\"true\"";
}

// The inputs in order, the first one named by the field's label element,
// the others by their own accessible names.
std::string valueInputs(const DomainSettings& settings, int position, const std::vector<ValueInput>& values,
                        const std::string& noteId)
{
    const FieldDefinition& field = settings.field(position);
    const InputKind kind = inputKind(settings, field.attribute);
    const std::string shownKey = shownValueKey(field.attribute);
    std::string inputs;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ValueInput& value = values[i];
        const std::string name = value.shown.empty() ? i18n::fill(i18n::tr("{1}, another value"), {field.label})
                                                     : field.label + " " + std::to_string(i + 1);
        const InputPlace at{"field-" + std::to_string(position) + (i == 0 ? "" : "-" + std::to_string(i)),
                            field.attribute, i == 0 ? std::string() : name};
        std::string input = value.lines ? textArea(kind, at, value.text) : singleLine(kind, at, value.text);
        input.insert(input.find(value.lines ? ">" : " value=\""), describedBy(noteId));
        inputs += input + hidden(shownKey, value.shown);
    }
    return inputs;
}

} // namespace

std::string fieldInputs(const DomainSettings& settings, int position, const FieldValue& value)
{
    const FieldDefinition& field = settings.field(position);
    const bool postal = form_values::isPostalAttribute(field.attribute);
    std::vector<ValueInput> values;
    bool notEditable = false;
    for (const StoredValue& stored : value.values) {
        const std::string bytes(stored.bytes);
        const bool multiLine = form_values::isMultiLine(bytes);
        if (!stored.plain && !multiLine) {
            notEditable = true;
            continue;
        }
        values.push_back({form_values::editableText(field.attribute, bytes), form_values::encodeShown(bytes),
                          postal || multiLine});
    }
    if (values.empty() && notEditable) {
        // A photo, say: nothing typed can stand for it.
        return std::string("<span>") + i18n::tr("(not editable here)") + "</span>\n";
    }
    // One more input adds a value; its empty shown value marks a form that
    // carries what it showed, also for a field that showed nothing.
    values.push_back({std::string(), std::string(), postal});
    return kValuesBox + valueInputs(settings, position, values, std::string()) +
           (notEditable ? std::string("<span class=\"muted\">") + i18n::tr("(not editable here)") + "</span>"
                        : std::string()) +
           "</div>\n";
}

std::string typedFieldInputs(const DomainSettings& settings, int position, const std::vector<std::string>& typed,
                             const std::vector<std::string>& shown, const std::string& note)
{
    const FieldDefinition& field = settings.field(position);
    if (shown.empty()) {
        return std::string("<span>") + i18n::tr("(not editable here)") + "</span>\n";
    }
    const bool postal = form_values::isPostalAttribute(field.attribute);
    std::vector<ValueInput> values;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string text = i < typed.size() ? form_values::normalizedLines(typed[i]) : std::string();
        const std::string bytes = form_values::decodeShown(shown[i]);
        values.push_back({text, shown[i],
                          postal || form_values::isMultiLine(bytes) || text.find('\n') != std::string::npos});
    }
    if (!values.back().text.empty()) {
        values.push_back({std::string(), std::string(), postal});
    }
    const std::string noteId = note.empty() ? std::string() : "field-" + std::to_string(position) + "-note";
    return kValuesBox + valueInputs(settings, position, values, noteId) +
           fieldNote(noteId, note) + "</div>\n";
}

std::string fieldNote(const std::string& id, const std::string& message)
{
    return message.empty() ? std::string() : "<p class=\"field-note\" id=\"" + id + "\">" + message + "</p>";
}

} // namespace html5
