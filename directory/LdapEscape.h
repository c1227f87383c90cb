// Escaping of user text placed into LDAP filters and distinguished names.
#pragma once

#include <string>
#include <string_view>

// An assertion value for a filter: "(", ")", "\" and NUL become a backslash
// and two hex digits; "*" too unless it is to stay a wildcard.
std::string escapeFilterValue(std::string_view value, bool keepWildcard = false);

// An attribute value inside a DN: a backslash before " + , ; < > \, before
// a leading blank or "#" and before a trailing blank; control characters
// (NUL to U+001F and U+007F) become a backslash and two hexadecimal digits.
std::string escapeDnValue(std::string_view value);

// The same DN with its control characters written as a backslash and two
// hexadecimal digits, which name the same entry: for a WML deck, which
// cannot carry control characters.
std::string hexControlsInDn(std::string_view dn);

// The filter that finds the entries whose cn is exactly the key.
std::string keyFilter(std::string_view key);
