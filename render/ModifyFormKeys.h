// Form keys that the modify form writes and the update reads back, beside
// the one named after each field's attribute.
#pragma once

#include <string>

// The hidden key that carries what a field's input showed. "_" has no place
// in an attribute name, so the key never meets one.
inline std::string shownValueKey(const std::string& attribute) { return "shown_" + attribute; }

namespace form_values {

// A shown value as the Html5 form carries it: a browser sends every line
// break of a form back as CR LF, so line breaks and the backslash travel as
// "\n", "\r" and "\\", and the update removes the very bytes it showed.
std::string encodeShown(const std::string& value);
std::string decodeShown(const std::string& carried);

// True for a value of several lines that can be shown as text: every line
// passes the printable-text test once the line breaks are set aside.
bool isMultiLine(const std::string& value);

// Postal addresses keep their lines apart with "$"; the form shows them as
// lines.
bool isPostalAttribute(const std::string& attribute);

// What an input shows for a directory value, and the directory value of
// what came back from the input (line breaks as LF, or as "$" for a postal
// address).
std::string editableText(const std::string& attribute, const std::string& value);
std::string directoryValue(const std::string& attribute, const std::string& submitted);

// A submitted text with its line breaks as LF, as editableText gives them.
std::string normalizedLines(const std::string& submitted);

} // namespace form_values
