// JSON text for the lines of machine-read logs.
#pragma once

#include <string>

namespace json {

// The text as a JSON string, quotes included: the quote, the backslash and
// every control character escaped, and bytes that are not UTF-8 written as
// U+FFFD, so that a line is always valid JSON and one line.
std::string string(const std::string& text);

} // namespace json
