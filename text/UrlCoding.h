// URL encoding of query-string components and its reverse.
#pragma once

#include <string>

// Percent-encodes every byte outside the URL-safe set; blanks become "+".
std::string urlEncode(const char* text);

// Turns "+" into blanks, then decodes percent escapes, left to right.
std::string urlDecode(const char* text);
