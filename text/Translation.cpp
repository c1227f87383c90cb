#include "text/Translation.h"

#include <clocale>
#include <cstdlib>
#include <libintl.h>

#ifndef QUORLEX_LOCALEDIR
#define QUORLEX_LOCALEDIR "/usr/share/locale"
#endif

// glibc's counter of catalog changes: raising it makes gettext drop the
// translations it found for the earlier LANGUAGE.
extern "C" int _nl_msg_cat_cntr;

namespace i18n {

namespace {

constexpr const char* kTextDomain = "quorlex";

bool translating = false;

bool isEnglish(const std::string& tag)
{
    return tag.empty() || ((tag[0] == 'e' || tag[0] == 'E') && tag.size() >= 2 && (tag[1] == 'n' || tag[1] == 'N') &&
                           (tag.size() == 2 || tag[2] == '-' || tag[2] == '_'));
}

// Messages in a locale that has no catalog of its own, so that LANGUAGE
// alone picks the catalog: set once per process. C.UTF-8 exists on every
// system; plain "C" would make gettext ignore LANGUAGE. The domain is bound
// again when a request names another folder.
void prepareCatalogs(const std::string& folder)
{
    static bool prepared = false;
    static std::string bound;
    if (!prepared) {
        prepared = true;
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        bind_textdomain_codeset(kTextDomain, "UTF-8");
        // The C library's own messages (strerror in the error log) stay in
        // English whatever the page's language: the log is read by the
        // administrator, and its lines are matched by tools.
        bindtextdomain("libc", "/nonexistent");
    }
    if (folder != bound) {
        bound = folder;
        bindtextdomain(kTextDomain, folder.c_str());
    }
}

} // namespace

std::string catalogFolder()
{
    const char* folder = std::getenv("QUORLEX_LOCALEDIR");
    return folder != nullptr && folder[0] == '/' ? folder : QUORLEX_LOCALEDIR;
}

void useLanguage(const std::string& tag, const std::string& folder)
{
    if (isEnglish(tag)) {
        translating = false;
        return;
    }
    prepareCatalogs(!folder.empty() && folder[0] == '/' ? folder : catalogFolder());
    std::string language;
    for (char c : tag) {
        language += c == '-' ? '_' : c;
    }
    ::setenv("LANGUAGE", language.c_str(), 1);
    ++_nl_msg_cat_cntr;
    translating = true;
}

const char* tr(const char* english) { return translating ? dgettext(kTextDomain, english) : english; }

const char* trn(const char* singular, const char* plural, unsigned long count)
{
    if (translating) {
        return dngettext(kTextDomain, singular, plural, count);
    }
    return count == 1 ? singular : plural;
}

std::string fill(const std::string& pattern, std::initializer_list<std::string> values)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == '}') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) {
                out += values.begin()[n];
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace i18n
