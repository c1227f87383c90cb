// Names of other scripts under Latin letters of ASCII, for the places that
// take ASCII alone, such as the plain file name of a download: "Иван
// Петров" becomes "Ivan Petrov", "Zoë" becomes "Zoe".
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text through ICU's "Any-Latin; Latin-ASCII"; the text as it is
// when ICU cannot be loaded (the error log says so once). Bytes that are
// not UTF-8 become replacement characters first.
std::string latinAscii(std::string_view utf8);
