// The Html5 pages in the reader's language: the choice among HtmlLanguages
// (the lang key, Accept-Language), the catalogs' texts on every kind of
// page with its lang and dir, plural forms, labels per language, the
// collation of the page's language, and isolated directory values.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "text/LanguageChoice.h"
#include "text/Translation.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// Checks that the Html5 pages come out wholly in the chosen language, from the choice of language
// and plural forms up to links, forms, sorting and text direction. Some tests call the i18n
// functions directly; the others run the CGI program through request(), with languagesConfig() or
// a smaller configuration. The search for leftover English takes the texts of the message template
// with readCatalog(), cuts them into phrases() and looks for each in the visibleText() of a page,
// unless the translation itself contains it. The languages listed here are those that must differ
// from English, so "en" is offered by the configuration but is not in this list.
const char* const kLanguages[] = {"de", "fr", "sv", "es", "ja", "ar"};

// Every field of the test configuration gets a label in each language, so
// that no configured English label stands on a translated page.
Config languagesConfig()
{
    Config config;
    config.setting("PageType:Html5")
        .setting("HtmlLang:en")
        .setting("HtmlLanguages:en de fr sv es ja ar")
        .setting("UrlReturnLink:index.html")
        .setting("UpdateModify:T")
        .setting("DisplayFullInfoLink:T")
        .setting("SortResultsBy:sn");
    for (const char* language : kLanguages) {
        for (const char* attribute : {"cn", "sn", "givenName", "mail", "telephoneNumber", "street", "l", "st",
                                      "postalCode", "c", "labeledURI", "description"}) {
            // The label is made of the attribute and the language, as in "Label:sv:sn:sn-sv", so a
            // test can tell from "sn-sv" on a page which language's label was used.
            config.setting(std::string("Label:") + language + ":" + attribute + ":" + attribute + "-" + language);
        }
    }
    return config;
}

// A posted body makes it a POST of that form.
CgiResult request(const std::string& query, const std::string& acceptLanguage, const std::string& config,
                  const std::string& posted = std::string())
{
    CgiRequest run;
    // An empty query gives "&quorlexdomain=" and the domain; the leading "&" only adds an empty
    // pair. This is how the plain search page is asked for.
    run.query = query + "&quorlexdomain=" + Config::domain;
    run.config = config;
    if (!posted.empty()) {
        run.method = "POST";
        run.body = posted;
    }
    // An empty value leaves the header out of the environment altogether, as with a client that
    // sends no Accept-Language.
    if (!acceptLanguage.empty()) {
        run.environment.emplace_back("HTTP_ACCEPT_LANGUAGE", acceptLanguage);
    }
    return runCgi(run);
}

// Runs the command through the shell and collects its standard output in blocks. The exit status
// is not looked at, so a command that fails gives whatever it had written, possibly nothing;
// callers have to check that the result is plausible. The unique_ptr closes the pipe on return,
// and does nothing if popen gave null.
std::string commandOutput(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    std::size_t got = 0;
    while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        out.append(buffer, got);
    }
    return out;
}

// Gives the text between the first double quote at or after start and the next quote that is not
// escaped. A backslash is dropped and the character after it is taken as it stands, so \" adds a
// quote and does not end the text.
std::string unquoted(const std::string& line, std::size_t start)
{
    std::string text;
    for (std::size_t i = line.find('"', start) + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
        }
        text += line[i];
    }
    return text;
}

// The texts of a catalog file, by the prefix of their lines ("msgid",
// "msgstr", "msgid_plural", "msgstr[0]" all count).
struct Catalog {
    std::vector<std::string> english;
    std::string translated; // every translation, one after the other
};

Catalog readCatalog(const std::string& path)
{
    Catalog catalog;
    // Without --no-wrap, msgcat breaks a long text into an empty string on the keyword's line and
    // further quoted lines below, which the loop would pass over. The single quotes keep a path
    // with spaces together in the shell.
    std::string text = commandOutput("msgcat --no-wrap '" + path + "'");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Only a line that begins with the keyword counts, so comments and obsolete entries, which
        // begin with "#", are passed over.
        if (line.rfind("msgid", 0) == 0) {
            const std::string value = unquoted(line, 0);
            // A catalog's header entry has an empty msgid, which is no text of the interface.
            if (!value.empty()) {
                catalog.english.push_back(value);
            }
        } else if (line.rfind("msgstr", 0) == 0) {
            catalog.translated += unquoted(line, 0) + "\n";
        }
    }
    return catalog;
}

// The folder comes from the environment and is empty when the variable is not set, because a
// std::string must not be built from a null pointer.
std::string catalogFolder()
{
    const char* folder = std::getenv("QUORLEX_LOCALEDIR");
    return folder ? folder : "";
}

// Only ASCII letters count, whatever the locale. The bytes of "ö" or of Arabic text are no letters
// here, so they end a word as a space does.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The English words of a text, in runs between placeholders and markup:
// "{1} entries match {2} in {3}." gives "entries match", "in".
std::vector<std::string> phrases(const std::string& english)
{
    std::vector<std::string> out;
    std::string current;
    auto finish = [&] {
        // The end is trimmed of everything but letters, the beginning only of the punctuation
        // listed below.
        while (!current.empty() && !isLetter(current.back())) {
            current.pop_back();
        }
        const std::size_t first = current.find_first_not_of(" .,:;()");
        // Runs of fewer than three characters are left out, since such short words could easily
        // stand in another language too. In the example, " entries match " is kept as "entries
        // match", while " in " shrinks to two characters and is dropped.
        if (first != std::string::npos && current.size() - first >= 3) {
            out.push_back(current.substr(first));
        }
        current.clear();
    };
    for (std::size_t i = 0; i < english.size(); ++i) {
        const char c = english[i];
        // A placeholder, a tag or an entity ends the current run, because the page shows something
        // else in its place. The index then moves to the closing character, and the loop's own
        // step goes past it.
        if (c == '{' || c == '<' || c == '&') {
            finish();
            const char close = c == '{' ? '}' : c == '<' ? '>' : ';';
            i = english.find(close, i);
            if (i == std::string::npos) {
                // Without a closing character the rest of the text is given up; the run before it
                // has already been stored.
                break;
            }
        } else {
            current += c;
        }
    }
    finish();
    return out;
}

// What a reader sees or hears of a page: the text between the tags and the
// aria-label, alt and data-label values, outside style and script.
std::string visibleText(const std::string& page)
{
    std::string text;
    std::size_t i = 0;
    while (i < page.size()) {
        // This has to come before the general case for tags, which would skip only the opening tag
        // and take the style rules or the script as text.
        if (page.compare(i, 6, "<style") == 0 || page.compare(i, 7, "<script") == 0) {
            const std::size_t end = page.find(page.compare(i, 6, "<style") == 0 ? "</style>" : "</script>", i);
            i = end == std::string::npos ? page.size() : end + 1;
            continue;
        }
        if (page[i] == '<') {
            const std::size_t end = page.find('>', i);
            const std::string tag = page.substr(i, end - i);
            // These values are read out or shown although they stand inside a tag, so English left
            // in them counts as well. The spaces around each keep it from joining its neighbours.
            for (const char* attribute : {"aria-label=\"", "alt=\"", "data-label=\""}) {
                const std::size_t at = tag.find(attribute);
                if (at != std::string::npos) {
                    const std::size_t from = at + std::string(attribute).size();
                    text += " " + tag.substr(from, tag.find('"', from) - from) + " ";
                }
            }
            // Every tag becomes a space, so the texts of two neighbouring cells do not run
            // together into one word. Entities stay encoded, which does no harm, as phrases() cuts
            // at "&" too.
            text += " ";
            i = end == std::string::npos ? page.size() : end + 1;
            continue;
        }
        text += page[i++];
    }
    return text;
}

// True when the phrase stands in the text as whole words.
bool holdsPhrase(const std::string& text, const std::string& phrase)
{
    // A hit inside a longer word does not end the search: "Search" in "Searching" is passed over,
    // and the next hit is tried from one character further on.
    for (std::size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
        const bool startsWord = at == 0 || !isLetter(text[at - 1]);
        const std::size_t after = at + phrase.size();
        if (startsWord && (after >= text.size() || !isLetter(text[after]))) {
            return true;
        }
    }
    return false;
}

TEST(Html5Languages, AcceptLanguageNegotiation)
{
    // The order matters: it is the order in which the site prefers its languages. "pt-BR" is the
    // only one with a region, for the rows that ask for "pt" and "pt-PT".
    const std::vector<std::string> offered = {"en", "de", "fr", "sv", "es", "ja", "ar", "pt-BR"};
    const struct {
        const char* header;
        const char* chosen;
    } cases[] = {
        {"", "en"},
        {"de", "de"},
        {"sv-SE", "sv"},
        {"SV-se,en;q=0.5", "sv"},
        {"fr-CH, fr;q=0.9, en;q=0.8, de;q=0.7, *;q=0.5", "fr"},
        {"en;q=0.5, ja", "ja"},
        {"de;q=0.3, ar;q=0.7", "ar"},
        {"ar;q=0.700, de;q=0.7", "ar"},  // equal qualities keep the header's order
        {"xx-YY, es", "es"},             // an unknown language is passed over
        {"tlh", "en"},                   // nothing offered: the domain's language
        {"*", "en"},
        {"xx, *;q=0.1", "en"},
        {"en;q=0, *", "de"},             // refused, so the wildcard takes the next offered
        {"pt", "pt-BR"},                 // a range takes a more specific tag
        {"pt-PT", "en"},                 // but not a sibling region
        {"de;q=1.5, fr", "fr"},          // a malformed quality drops its range
        {"de;q=abc, fr;q=0.2", "fr"},
        {"de;q=0", "en"},
        {",,; ,de", "de"},
        {"da, en-GB;q=0.8, en;q=0.7", "en"},
    };
    for (const auto& c : cases) {
        // The one row whose header refuses English also gets German as its fallback; the other
        // rows fall back to English.
        const std::string fallback = std::string(c.header) == "en;q=0, *" ? "de" : "en";
        EXPECT_EQ(i18n::negotiateLanguage(offered, c.header, fallback), c.chosen) << c.header;
    }
    // Spaces, commas and tabs all separate, alone or in a row, and leave no empty items.
    EXPECT_EQ(i18n::languageList(" en  de,fr\tsv "), (std::vector<std::string>{"en", "de", "fr", "sv"}));
    // The region and the case of the letters make no difference to the direction.
    for (const char* rtl : {"ar", "he", "fa", "ur", "ar-EG", "FA"}) {
        EXPECT_TRUE(i18n::isRightToLeft(rtl)) << rtl;
    }
    // "arn" begins with the letters of "ar" but is another language, so comparing only the first
    // two letters would fail here.
    for (const char* ltr : {"en", "de", "ja", "arn", ""}) {
        EXPECT_FALSE(i18n::isRightToLeft(ltr)) << ltr;
    }
}

// The plural forms of the catalogs, through the program's own selection.
TEST(Html5Languages, PluralFormsOfArabicAndEnglish)
{
    ASSERT_FALSE(catalogFolder().empty());
    const char* const singular = "{1} entry matches {2} in {3}.";
    const char* const plural = "{1} entries match {2} in {3}.";
    // Arabic has six plural forms, and each count stands for one: none, one, two, few (5), many
    // (11) and the rest (100). The forms for 0, 1 and 2 say the number in words and have no {1}.
    // English has two forms, and 0 takes the plural. The placeholders are still unfilled, since
    // only the choice of the form is tested.
    const struct {
        unsigned long count;
        const char* english;
        const char* arabic;
    } cases[] = {
        {0, "{1} entries match {2} in {3}.", "\xD9\x84\xD8\xA7 \xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 \xD8\xA3\xD9\x8A "
                                            "\xD8\xB3\xD8\xAC\xD9\x84 {2} \xD9\x81\xD9\x8A {3}."},
        {1, "{1} entry matches {2} in {3}.", "\xD8\xB3\xD8\xAC\xD9\x84 \xD9\x88\xD8\xA7\xD8\xAD\xD8\xAF "
                                            "\xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 {2} \xD9\x81\xD9\x8A {3}."},
        {2, "{1} entries match {2} in {3}.", "\xD8\xB3\xD8\xAC\xD9\x84\xD8\xA7\xD9\x86 "
                                            "\xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82\xD8\xA7\xD9\x86 {2} \xD9\x81\xD9\x8A {3}."},
        {5, "{1} entries match {2} in {3}.", "{1} \xD8\xB3\xD8\xAC\xD9\x84\xD8\xA7\xD8\xAA "
                                            "\xD8\xAA\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 {2} \xD9\x81\xD9\x8A {3}."},
        {11, "{1} entries match {2} in {3}.", "{1} \xD8\xB3\xD8\xAC\xD9\x84\xD9\x8B\xD8\xA7 "
                                             "\xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 {2} \xD9\x81\xD9\x8A {3}."},
        {100, "{1} entries match {2} in {3}.", "{1} \xD8\xB3\xD8\xAC\xD9\x84 "
                                              "\xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 {2} \xD9\x81\xD9\x8A {3}."},
    };
    // The language changes before each call, so every row also shows that nothing of the other
    // language's plural rule is left over.
    for (const auto& c : cases) {
        i18n::useLanguage("en");
        EXPECT_STREQ(i18n::trn(singular, plural, c.count), c.english) << c.count;
        i18n::useLanguage("ar");
        EXPECT_STREQ(i18n::trn(singular, plural, c.count), c.arabic) << c.count;
    }
    // Back and forth in one process, as a FastCGI worker serves requests.
    for (const char* language : {"de", "sv", "en", "ja", "de"}) {
        // German comes first and last, so the text must also be right on returning to a language
        // used before.
        i18n::useLanguage(language);
        const std::string text = i18n::tr("Search");
        EXPECT_EQ(text, std::string(language) == "de"   ? "Suchen"
                        : std::string(language) == "sv" ? "S\xC3\xB6k"
                        : std::string(language) == "ja" ? "\xE6\xA4\x9C\xE7\xB4\xA2"
                                                        : "Search")
            << language;
    }
    // The selected language outlives the test in this process, so it is reset for the tests that
    // run after it.
    i18n::useLanguage("");
}

// Every page kind in every language: no English interface text is left,
// and the document names its language and direction.
TEST(Html5Languages, EveryPageHoldsNoEnglishInterfaceText)
{
    const std::string config = languagesConfig().text();
    const std::string pot = catalogFolder() + "/../po/quorlex.pot";
    const Catalog english = readCatalog(pot);
    // An unreadable template would give no phrases, and the search for English below would pass
    // without having looked at anything. This stops the test instead.
    ASSERT_GT(english.english.size(), 50u) << pot;
    // The modify form posted back with a wrong or no password: the refusal
    // and the typed form with the note beside the password input.
    auto modifyPosted = [&](const std::string& password) {
        // The fields are read from a form the program has just made, so its hidden inputs go back
        // unchanged and only the password differs. Then the refusal is due to the password and to
        // nothing else in the form.
        Fields fields = formInputs(request("createupdateform=John+Smith", "", config).body());
        for (auto& [name, value] : fields) {
            if (name == "updatepassword") {
                value = password;
            }
        }
        return formBody(fields);
    };
    // The last two pages have an empty query because their keys travel in the posted body, and
    // request() makes a POST of them.
    const struct {
        const char* name;
        std::string query;
        const char* status;
        std::string posted;
    } pages[] = {
        {"search", "", "200", ""},
        {"result", "selectoption=surname&searchfor=Smith*", "200", ""},
        {"empty result", "selectoption=surname&searchfor=Nobody", "200", ""},
        {"information", "info=John+Smith", "200", ""},
        {"modify", "createupdateform=John+Smith", "200", ""},
        {"no such entry", "info=Nobody+Here", "404", ""},
        {"unknown option", "selectoption=shoe&searchfor=42", "400", ""},
        {"no such page", "selectoption=surname&searchfor=Smith*&page=9", "404", ""},
        {"nothing to do", "selectoption=surname", "400", ""},
        {"modify with a wrong password", "", "403", modifyPosted("wrong")},
        {"modify without a password", "", "400", modifyPosted("")},
    };
    for (const char* language : kLanguages) {
        // These are the translations of the source tree; they decide only which English phrases
        // may stay on the page.
        const Catalog translated =
            readCatalog(std::string(QUORLEX_SOURCE_DIR) + "/po/" + language + ".po");
        for (const auto& page : pages) {
            const CgiResult result = request(page.query, language, config, page.posted);
            const std::string where = std::string(language) + " " + page.name;
            ASSERT_EQ(result.exitStatus, 0) << where;
            const std::string headers = result.headers();
            // One address gives different pages depending on the reader's header, so a cache has
            // to be told by Vary to keep them apart.
            EXPECT_IN_ORDER(headers, {std::string("Content-Language: ") + language, "Vary: Accept-Language"}) << where;
            // A CGI answer without a Status line means 200, so there is no such line to look for
            // on the pages that succeed.
            if (std::string(page.status) != "200") {
                EXPECT_IN_ORDER(headers, {std::string("Status: ") + page.status}) << where;
            }
            const std::string body = result.body();
            if (!page.posted.empty()) {
                EXPECT_IN_ORDER(body, {"<form class=\"change-form\"", "id=\"updatepassword-note\""}) << where;
            }
            // Arabic is the only one of these languages written from right to left. For the others
            // the expected tag closes directly after lang, so a stray dir attribute would fail
            // too.
            const bool rtl = std::string(language) == "ar";
            EXPECT_IN_ORDER(body, {std::string("<html lang=\"") + language + "\"" + (rtl ? " dir=\"rtl\">" : ">")})
                << where;
            const std::string text = visibleText(body);
            for (const std::string& msgid : english.english) {
                // A whole message seldom stands on a page as it is written, because its
                // placeholders have been filled in. The phrases between them do, and show that the
                // message was left in English.
                for (const std::string& phrase : phrases(msgid)) {
                    // A phrase the translation keeps (a name, "vCard") may stand.
                    if (translated.translated.find(phrase) != std::string::npos) {
                        // The phrase may stand anywhere in the joined translations, even inside a
                        // longer word.
                        continue;
                    }
                    // Expectations do not stop the loop, so one run reports every English phrase
                    // that is left, with its page and language.
                    EXPECT_FALSE(holdsPhrase(text, phrase)) << where << ": \"" << phrase << "\" of \"" << msgid
                                                            << "\"";
                }
            }
        }
    }
}

TEST(Html5Languages, TheLanguageKeyWinsAndStaysInEveryLinkAndForm)
{
    // The key and the header disagree on purpose: the page must be Swedish although the header
    // asks for German.
    const std::string config = languagesConfig().text();
    const CgiResult result = request("selectoption=surname&searchfor=Smith*&lang=sv", "de", config);
    EXPECT_IN_ORDER(result.headers(), {"Content-Language: sv"});
    const std::string body = result.body();
    // The menu's links repeat the search and change only lang, and the current language is plain
    // text without a link. The option is shown with its Swedish label, but its value stays
    // "surname", so a search means the same in every language.
    EXPECT_IN_ORDER(body, {"<html lang=\"sv\">",
                           "<nav class=\"language-menu\" aria-label=\"Spr\xC3\xA5k\"><ul><li><a href=\"/cgi-bin/"
                           "quorlex.cgi?selectoption=surname&amp;searchfor=Smith*&amp;lang=en&amp;quorlexdomain=test\" "
                           "hreflang=\"en\" lang=\"en\">English</a></li>",
                           "<li><span lang=\"sv\" aria-current=\"true\">Svenska</span></li>",
                           "<input type=\"hidden\" name=\"lang\" value=\"sv\">",
                           "<option value=\"surname\" selected>sn-sv</option>",
                           "<th scope=\"col\">givenName-sv</th>",
                           "?info=John+Smith&amp;lang=sv&amp;quorlexdomain=test"});
    // An unknown lang value is passed over: the header decides.
    const CgiResult unknown = request("lang=xx", "de", config);
    EXPECT_IN_ORDER(unknown.headers(), {"Content-Language: de"});
    // The language came from the header and not from a valid key, so the form must not carry a
    // lang value that would fix it for later requests.
    EXPECT_TRUE(lacks(unknown.body(), "name=\"lang\""));
    // The posted modify form keeps it too.
    const CgiResult form = request("createupdateform=John+Smith&lang=ar", "", config);
    EXPECT_IN_ORDER(form.body(), {"<html lang=\"ar\" dir=\"rtl\">", "<form class=\"change-form\" method=\"post\"",
                                  "<input type=\"hidden\" name=\"lang\" value=\"ar\">"});
}

// The language menu's link on a domain's search page holds the language
// key beside the domain: it leads to the search page in that language.
TEST(Html5Languages, TheLanguageKeyAloneAsksForTheSearchPage)
{
    const CgiResult arabic = request("lang=ar", "", languagesConfig().text());
    // No Status line means the request succeeded, in contrast to the same key below, which ends in
    // a 400.
    EXPECT_TRUE(lacks(arabic.headers(), "Status: "));
    EXPECT_IN_ORDER(arabic.body(), {"<html lang=\"ar\" dir=\"rtl\">",
                                    "<main id=\"content\">\n<h1>\xD8\xA7\xD9\x84\xD8\xA8\xD8\xAD\xD8\xAB "
                                    "\xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xAF\xD9\x84\xD9\x8A\xD9\x84</h1>"});
    // A domain without languages knows no such key.
    Config english;
    english.setting("PageType:Html5");
    const CgiResult unknown = request("lang=ar", "", english.text());
    EXPECT_IN_ORDER(unknown.headers(), {"Status: 400"});
    EXPECT_IN_ORDER(unknown.body(), {"<h1>Nothing to do</h1>"});
}

TEST(Html5Languages, CollationFollowsThePageLanguageAndValuesAreIsolated)
{
    Config config = languagesConfig();
    // The filter leaves three surnames, enough to tell the two orders apart.
    config.setting("AddFilter:|(sn=\xC3\x85ngstr\xC3\xB6m)(sn=M\xC3\xBCller)(sn=Smith)");
    // English sorts "Å" as a variant of "A", so Ångström comes first. In Swedish it is a letter of
    // its own after "Z", so the same name comes last.
    const struct {
        const char* language;
        std::vector<std::string> order;
    } cases[] = {
        {"en", {"\xC3\x85ngstr\xC3\xB6m", "M\xC3\xBCller", "Smith"}},
        {"sv", {"M\xC3\xBCller", "Smith", "\xC3\x85ngstr\xC3\xB6m"}},
    };
    for (const auto& c : cases) {
        const CgiResult result = request("selectoption=surname&searchfor=*", c.language, config.text());
        std::vector<std::string> inOrder;
        for (const std::string& name : c.order) {
            // Each name takes two fragments, because the address of the link between them differs
            // from row to row.
            inOrder.push_back("<th scope=\"row\" dir=\"auto\"><a href=");
            inOrder.push_back(">" + name + "</a>");
        }
        EXPECT_IN_ORDER(result.body(), inOrder) << c.language;
    }
    const CgiResult arabic = request("selectoption=surname&searchfor=Smith", "ar", config.text());
    // The bdi element keeps a Latin name from disturbing the order of the Arabic sentence around
    // it. In the table cells dir="auto" lets the browser take the direction from the value itself.
    // One match also brings the singular form seen in the plural test.
    EXPECT_IN_ORDER(arabic.body(), {"<p class=\"summary\">\xD8\xB3\xD8\xAC\xD9\x84 \xD9\x88\xD8\xA7\xD8\xAD\xD8\xAF "
                                    "\xD9\x8A\xD8\xB7\xD8\xA7\xD8\xA8\xD9\x82 \xC2\xAB<bdi>Smith</bdi>\xC2\xBB "
                                    "\xD9\x81\xD9\x8A sn-ar.</p>",
                                    "<td data-label=\"mail-ar\" dir=\"auto\">"});
    const CgiResult information = request("info=John+Smith", "ar", config.text());
    EXPECT_IN_ORDER(information.body(), {"<h1><bdi>Smith</bdi></h1>", "<dt>mail-ar</dt><dd dir=\"auto\">"});
}

// Without HtmlLanguages, HtmlLang and Label change nothing of the page's
// English (the stored and Html5 page tests hold the whole bytes).
TEST(Html5Languages, WithoutHtmlLanguagesThePagesStayEnglish)
{
    Config config;
    // The Arabic label and the Arabic Accept-Language below are both there to be ignored.
    config.setting("PageType:Html5").setting("HtmlLang:ar").setting("Label:ar:sn:x").setting("AddFilter:sn=Smith");
    const CgiResult result = request("selectoption=surname&searchfor=Smith", "ar", config.text());
    // The page does not depend on the reader's header here, so it names neither a content language
    // nor Vary.
    EXPECT_TRUE(lacks(result.headers(), "Content-Language"));
    EXPECT_TRUE(lacks(result.headers(), "Vary"));
    // HtmlLang still sets the lang attribute, but no dir follows it, and the texts and the column
    // label stay English.
    EXPECT_IN_ORDER(result.body(), {"<html lang=\"ar\">\n", "<label for=\"search-option\">Search by</label>",
                                    "1 entry matches &#8220;Smith&#8221; in surname.",
                                    "<th scope=\"col\">Given name</th>"});
    EXPECT_TRUE(lacks(result.body(), "<bdi>"));
    EXPECT_TRUE(lacks(result.body(), "dir="));
    EXPECT_TRUE(lacks(result.body(), "class=\"language-menu\""));
}

} // namespace
} // namespace quorlex::test
