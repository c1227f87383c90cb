// Plain text values: blank trimming and the test whether a directory value
// can be shown as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with every C0 control character and DEL written as "\xHH", for
// request values in messages: a line feed of a request must not start a
// line of its own in the error log.
std::string withVisibleControls(std::string_view text);

// Decodes one well-formed UTF-8 character at p (before end); returns its
// length and stores the code point, or returns 0 for a malformed sequence.
std::size_t decodeUtf8(const unsigned char* p, const unsigned char* end, unsigned long& codePoint);

// The text with the ASCII letters in lower case, for names that compare
// without regard to letter case (schemes, hosts, header values).
std::string asciiLowerCase(std::string text);

// Removes leading and trailing blanks (only the character 32).
void trimBlanks(std::string& text);

// 0 when the value can be written as text, 1 when it cannot, -1 when there
// is no value. Every byte of the value counts: it must be UTF-8 without
// control characters, a NUL byte included.
int isPrintableValue(const char* value, std::size_t length);
