// Form keys that the modify form writes and the update reads back, beside
// the one named after each field's attribute.
#pragma once

#include <string>

// The hidden key that carries what a field's input showed. "_" has no place
// in an attribute name, so the key never meets one.
inline std::string shownValueKey(const std::string& attribute) { return "shown_" + attribute; }
