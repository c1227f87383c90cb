/*
 * Settles which offered language a request is answered in and builds the parts of the page that
 * depend on it. chooseLanguage writes its decision into the request's settings and selects the
 * catalog, so it has to run before page texts are made. languageMenu later reads the decision back
 * through pageLanguage to mark the current entry. On a domain that offers no languages the value
 * helpers add nothing and the menu is empty.
 */
#include "html5/Language.h"

#include <strings.h>
#include <utility>
#include <vector>

#include "config/DomainSettings.h"
#include "html5/Document.h"
#include "render/Page.h"
#include "text/LanguageChoice.h"
#include "text/Markup.h"
#include "text/Translation.h"

namespace html5 {

namespace {

// Each language named in its own, as a reader looks for it in a menu.
std::string nameOf(const std::string& tag)
{
    // The names are UTF-8 bytes. One literal is split in two because a hex escape takes in the hex
    // digits that follow it, so the "a" after it would otherwise become part of the escape.
    static const std::pair<const char*, const char*> names[] = {
        {"ar", "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9"},
        {"da", "Dansk"},
        {"de", "Deutsch"},
        {"en", "English"},
        {"es", "Espa\xC3\xB1ol"},
        {"fa", "\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3\xDB\x8C"},
        {"fi", "Suomi"},
        {"fr", "Fran\xC3\xA7" "ais"},
        {"he", "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA"},
        {"it", "Italiano"},
        {"ja", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"nb", "Norsk bokm\xC3\xA5l"},
        {"nl", "Nederlands"},
        {"pl", "Polski"},
        {"pt", "Portugu\xC3\xAAs"},
        {"sv", "Svenska"},
        {"ur", "\xD8\xA7\xD8\xB1\xD8\xAF\xD9\x88"},
    };
    // The whole tag is compared without regard to case: "DE" finds Deutsch, while "de-AT" is not
    // in the table and comes back as it was given.
    for (const auto& [code, name] : names) {
        if (strcasecmp(code, tag.c_str()) == 0) {
            return name;
        }
    }
    return tag;
}

} // namespace

bool offersLanguages(const DomainSettings& settings) { return !settings.getHtmlLanguages().empty(); }

void chooseLanguage(Page& request)
{
    DomainSettings& settings = request.settings;
    const std::vector<std::string> offered = i18n::languageList(settings.getHtmlLanguages());
    if (offered.empty()) {
        i18n::useLanguage(std::string());
        return;
    }
    const cgicc::FormEntry* key = request.givenKey("lang");
    const std::string chosen = key == nullptr ? std::string() : i18n::offeredTag(offered, key->getValue());
    std::string fallback = i18n::offeredTag(offered, settings.getHtmlLang());
    // The list is not empty here, since the return above took that case, so front() is valid.
    if (fallback.empty()) {
        fallback = offered.front();
    }
    const std::string language =
        chosen.empty() ? i18n::negotiateLanguage(offered, request.acceptLanguage, fallback) : chosen;
    // The flag tells the settings whether the reader asked for this language by key or it was
    // negotiated.
    settings.usePageLanguage(language, !chosen.empty());
    i18n::useLanguage(language, request.catalogFolder);
}

std::string isolated(const DomainSettings& settings, const std::string& markup)
{
    return offersLanguages(settings) ? "<bdi>" + markup + "</bdi>" : markup;
}

// The text begins with a space, so callers can append it straight after a tag's name or its last
// attribute.
const char* ownDirection(const DomainSettings& settings) { return offersLanguages(settings) ? " dir=\"auto\"" : ""; }

std::string languageMenu(const Page& request)
{
    const DomainSettings& settings = request.settings;
    const std::vector<std::string> offered = i18n::languageList(settings.getHtmlLanguages());
    if (offered.size() < 2) {
        return std::string();
    }
    // The same page in the other language: a GET's keys are in its address
    // already; a posted form's are not repeated (passwords among them).
    std::vector<std::pair<std::string, std::string>> keys;
    if (!request.posted) {
        for (const cgicc::FormEntry& entry : request.formEntries()) {
            const std::string& name = entry.getName();
            // Both keys come into the link another way, the language from the loop below and the
            // domain through programLink; copying them here would name them twice.
            if (strcasecmp(name.c_str(), "lang") != 0 && strcasecmp(name.c_str(), "quorlexdomain") != 0) {
                keys.emplace_back(name, entry.getValue());
            }
        }
    }
    std::string items;
    for (const std::string& tag : offered) {
        const std::string name = markup::text(nameOf(tag));
        if (strcasecmp(tag.c_str(), settings.pageLanguage().c_str()) == 0) {
            items += "<li><span lang=\"" + markup::attr(tag) + "\" aria-current=\"true\">" + name + "</span></li>";
            continue;
        }
        // A fresh copy for each link, so that the tags of earlier links do not pile up in the
        // shared keys.
        std::vector<std::pair<std::string, std::string>> withLanguage = keys;
        withLanguage.emplace_back("lang", tag);
        items += "<li><a href=\"" + programLink(settings, request.domain, withLanguage) + "\" hreflang=\"" +
                 markup::attr(tag) + "\" lang=\"" + markup::attr(tag) + "\">" + name + "</a></li>";
    }
    return std::string("<nav class=\"language-menu\" aria-label=\"") + markup::attr(i18n::tr("Language")) +
           "\"><ul>" + items + "</ul></nav>\n";
}

} // namespace html5
