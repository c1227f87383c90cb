// Which of the languages a site offers a reader gets, from the languages
// the browser asks for (the Accept-Language header).
#pragma once

#include <string>
#include <vector>

namespace i18n {

// The offered language tags in a directive's value: separated by blanks
// or commas, empty ones dropped.
std::vector<std::string> languageList(const std::string& text);

// The offered tag that best fits the header: the ranges in the order of
// their quality (q=0 refuses a language; a malformed range or quality is
// skipped), each matching an offered tag that equals it, that it is a
// prefix of ("sv" takes "sv-FI") or that is a prefix of it ("sv-SE" takes
// "sv"), without regard to case; "*" takes the fallback unless refused.
// The fallback when nothing fits.
std::string negotiateLanguage(const std::vector<std::string>& offered, const std::string& acceptLanguage,
                              const std::string& fallback);

// The offered tag equal to the text without regard to case, or "".
std::string offeredTag(const std::vector<std::string>& offered, const std::string& text);

// Arabic, Hebrew, Persian, Urdu and the other languages written from
// right to left.
bool isRightToLeft(const std::string& tag);

} // namespace i18n
