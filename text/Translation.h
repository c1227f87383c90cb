// The interface text of the Html5 pages in the reader's language, from the
// program's own message catalogs (GNU gettext, text domain "quorlex").
//
// The catalog is chosen per request, never by the process's locale
// environment: a FastCGI worker serves one language after another. Until a
// request selects a language other than English, every call returns its
// English text untouched and gettext is never asked.
#pragma once

#include <initializer_list>
#include <string>

namespace i18n {

// Selects the catalog for the text that follows: a language tag such as
// "de", "sv" or "pt-BR"; empty or English selects the English texts. The
// folder of the catalogs: the request's QUORLEX_LOCALEDIR when absolute
// (as the web server's environment gives it, also to a FastCGI worker),
// else catalogFolder().
void useLanguage(const std::string& tag, const std::string& folder = std::string());

// The selected language's text for an English one (the English when the
// catalog lacks it). xgettext extracts the arguments of tr, trn and
// untranslated (see po/CMakeLists.txt).
const char* tr(const char* english);
// The plural form for count.
const char* trn(const char* singular, const char* plural, unsigned long count);
// Marks a text for the catalog where it is not translated yet (a table),
// returning it as it is; tr translates it where it is used.
constexpr const char* untranslated(const char* english) { return english; }

// The pattern with "{1}" to "{9}" replaced by the values, so that a
// translation can put them in the order of its own language.
std::string fill(const std::string& pattern, std::initializer_list<std::string> values);

// The folder of the catalogs: the process's QUORLEX_LOCALEDIR when set to
// an absolute path, else the one the program was installed with.
std::string catalogFolder();

} // namespace i18n
