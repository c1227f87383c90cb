// The inputs of the Html5 modify form: one per value a field holds and one
// more to add a value, each of the type and with the autocomplete token
// that fits the attribute, a text area for a value of several lines.
#pragma once

#include <string>
#include <vector>

#include "search/EntryValues.h"

class DomainSettings;

namespace html5 {

// The attributes whose values are telephone numbers.
bool isPhoneAttribute(const DomainSettings& settings, const std::string& attribute);

// How an attribute's input looks: its type ("text", "tel", "email",
// "url") and autocomplete token (empty for none).
struct InputKind {
    const char* type = "text";
    const char* autocomplete = "";
};

InputKind inputKind(const DomainSettings& settings, const std::string& attribute);

// The inputs of a field at a position, with the hidden shown value of each
// value's input; a value that cannot be shown as text is named, not
// offered. The first input's id is "field-" and the position.
std::string fieldInputs(const DomainSettings& settings, int position, const FieldValue& value);

// The same inputs again after a refused change: the texts the user typed
// with the shown values the form carried, each input described by the
// note (markup, empty for none) beside them.
std::string typedFieldInputs(const DomainSettings& settings, int position, const std::vector<std::string>& typed,
                             const std::vector<std::string>& shown, const std::string& note);

// The box of one field's inputs, which the script of the "Add another"
// buttons (compiled in from html5/edit.js) adds inputs to.
extern const char* const kValuesBox;
extern const char* const kEditScript;

// The message beside a field that an input's aria-describedby names.
std::string fieldNote(const std::string& id, const std::string& message);

} // namespace html5
