/*
 * Works out the difference between the values a form showed and the values it sent back, and turns
 * it into LDAP modifications. valueChanges collects both sets for a field, the shown ones from a
 * second key, and changeOf compares them. buildValueModifications then hands views of the
 * resulting strings to the list, so the changes must outlive it.
 */
#include "update/ValueChanges.h"

#include <algorithm>
#include <strings.h>

#include "render/ModifyFormKeys.h"
#include "render/Page.h"
#include "update/ModificationList.h"

namespace entry_update {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An edited value comes out as one removal and one addition: shown A and B, sent back A and C,
// gives removed B and added C.
ValueChange changeOf(const FieldDefinition& field, const std::vector<std::string>& submitted,
                     const std::vector<std::string>& carried)
{
    ValueChange change;
    change.field = &field;
    std::vector<std::string> texts; // what came back, as the inputs show it
    for (const std::string& value : submitted) {
        const std::string text = form_values::normalizedLines(value);
        // Dropping blank texts is what makes a cleared input a removal: its shown text is then
        // missing from texts.
        if (!text.empty() && !contains(texts, text)) {
            texts.push_back(text);
        }
    }
    std::vector<std::string> shownTexts;
    for (const std::string& value : carried) {
        const std::string shown = form_values::decodeShown(value);
        if (shown.empty()) {
            continue; // the mark of an input that showed nothing
        }
        // Compared as editable text, like the inputs, while the removal keeps the decoded value.
        const std::string text = form_values::editableText(field.attribute, shown);
        shownTexts.push_back(text);
        if (!contains(texts, text)) {
            change.removed.push_back(shown);
        }
    }
    // Tests carried, not shownTexts: a form that showed only an empty input still carries its
    // mark, and so adds values instead of replacing the attribute.
    if (carried.empty()) {
        change.replace = true;
    }
    for (const std::string& text : texts) {
        if (change.replace || !contains(shownTexts, text)) {
            change.added.push_back(form_values::directoryValue(field.attribute, text));
        }
    }
    return change;
}

} // namespace

std::vector<std::string> formValues(const Page& request, const std::string& key)
{
    std::vector<std::string> values;
    for (const cgicc::FormEntry& entry : request.formEntries()) {
        if (strcasecmp(entry.getName().c_str(), key.c_str()) == 0) {
            values.push_back(entry.getValue());
        }
    }
    return values;
}

std::vector<ValueChange> valueChanges(const Page& request)
{
    std::vector<ValueChange> changes;
    for (int j = 1; j < request.settings.getFieldCount(); ++j) {
        const FieldDefinition& field = request.settings.field(j);
        if (!field.modifiable) {
            continue;
        }
        const std::vector<std::string> submitted = formValues(request, field.attribute);
        // A cleared input still arrives as one empty string and goes on; only a field absent from
        // the request is skipped.
        if (submitted.empty()) {
            continue;
        }
        ValueChange change = changeOf(field, submitted, formValues(request, shownValueKey(field.attribute)));
        if (change.changes()) {
            changes.push_back(std::move(change));
        }
    }
    return changes;
}

void buildValueModifications(const std::vector<ValueChange>& changes, ModificationList& list)
{
    auto views = [](const std::vector<std::string>& values) {
        return std::vector<std::string_view>(values.begin(), values.end());
    };
    for (const ValueChange& change : changes) {
        const char* type = change.field->attribute.c_str();
        if (change.replace) {
            list.append(LDAP_MOD_REPLACE, type, views(change.added));
            continue;
        }
        // An LDAP delete without values would remove the whole attribute, hence the test. Deleting
        // comes before adding because the two values may count as equal, as "smith" and "Smith" do
        // where case is ignored, and the add would then fail.
        if (!change.removed.empty()) {
            list.append(LDAP_MOD_DELETE, type, views(change.removed));
        }
        if (!change.added.empty()) {
            list.append(LDAP_MOD_ADD, type, views(change.added));
        }
    }
}

} // namespace entry_update
