// The language of an Html5 page: chosen per request among the domain's
// HtmlLanguages, and what the page then carries to show and keep it.
#pragma once

#include <string>

class DomainSettings;
class Page;

namespace html5 {

// Selects the request's language for its page (the catalog, the labels,
// the collation): the "lang" key when it names an offered language, else
// the best fit of Accept-Language, else HtmlLang when offered, else the
// first offered. A domain without HtmlLanguages keeps English texts.
void chooseLanguage(Page& request);

// True when the domain offers languages: its pages say which they are in,
// isolate directory values and show the language menu.
bool offersLanguages(const DomainSettings& settings);

// The markup of a directory or request value (already escaped) beside
// interface text: isolated in <bdi> on a domain that offers languages, so
// that a name in another script keeps its own direction; as it is
// otherwise.
std::string isolated(const DomainSettings& settings, const std::string& markup);

// The attribute that lets a cell or definition holding values alone take
// the direction of its own text (" dir=\"auto\""), or "".
const char* ownDirection(const DomainSettings& settings);

// The language menu of the page header: a link to the same page in each
// other offered language, each named in its own language.
std::string languageMenu(const Page& request);

} // namespace html5
