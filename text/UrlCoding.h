// URL encoding of query-string components and its reverse, and the base64
// of data: URLs and vCard photos.
#pragma once

#include <string>
#include <string_view>

// Percent-encodes every byte outside the URL-safe set, a NUL byte included;
// blanks become "+".
std::string urlEncode(std::string_view text);
// The same, appended to out.
void appendUrlEncoded(std::string& out, std::string_view text);
// The same with blanks as "%20", for a URI that is no query string.
void appendPercentEncoded(std::string& out, std::string_view text);

// Turns "+" into blanks, then decodes percent escapes, left to right.
std::string urlDecode(const char* text);

// The standard base64 alphabet with "=" padding, no line breaks.
std::string base64(std::string_view bytes);
