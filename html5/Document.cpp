/*
 * Builds the program's links and redirects and wraps a page's content in the common HTML frame.
 * The link functions share appendProgramPath and appendProgramTail, so path, language and domain
 * come out alike in all of them. A Document is filled first and sent last: send() writes the
 * headers, then has writePage render the page into a string that goes out after them. The inline
 * styles and scripts come from the same two methods for the headers and for the page, so both
 * describe the same content.
 */
#include "html5/Document.h"

#include <sstream>
#include <strings.h>

#include "text/Markup.h"
#include "config/ProgramVersion.h"
#include "text/UrlCoding.h"
#include "config/DomainSettings.h"
#include "html5/Colours.h"
#include "html5/Security.h"
#include "html5/FormInputs.h"
#include "html5/StyleSheet.h"
#include "text/LanguageChoice.h"
#include "text/Translation.h"

namespace html5 {

// Serves as the option's value in the search form and is not translated there, so the form submits
// the same text in every language. Only the label shown is translated.
const char* const kQuickSearchOption = "All fields";

const char* reasonPhrase(Status status)
{
    switch (status) {
    case Status::Ok: return "OK";
    case Status::BadRequest: return "Bad Request";
    case Status::Forbidden: return "Forbidden";
    case Status::NotFound: return "Not Found";
    case Status::MethodNotAllowed: return "Method Not Allowed";
    case Status::Conflict: return "Conflict";
    case Status::InternalError: return "Internal Server Error";
    case Status::BadGateway: return "Bad Gateway";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new status lacks its phrase.
    return "OK";
}

// The configured path must bring its own closing slash: cgi-bin/ gives /cgi-bin/quorlex.cgi. The
// result is not escaped, so markup has to escape it.
std::string programPath(const DomainSettings& settings) { return "/" + settings.getCgiBinPath() + "quorlex.cgi"; }

namespace {

// The program's path and "?"; in markup the path is escaped.
void appendProgramPath(std::string& link, const DomainSettings& settings, bool inMarkup)
{
    const std::string path = programPath(settings);
    if (inMarkup) {
        markup::appendText(link, path);
    } else {
        link += path;
    }
    link += '?';
}

// What follows the keys: the language, unless a key named it, and the domain.
void appendProgramTail(std::string& link, const DomainSettings& settings, const std::string& domain, bool named,
                       const char* separator)
{
    const std::string& language = settings.linkLanguage();
    if (!language.empty() && !named) {
        link += "lang=";
        appendUrlEncoded(link, language);
        link += separator;
    }
    // The domain always comes last, so no separator follows it.
    link += "quorlexdomain=";
    appendUrlEncoded(link, domain);
}

// The program's address with the keys, the language and the domain, built
// in one string. In markup the path is escaped and the pairs are joined by
// "&amp;": the URL-encoded keys and values hold nothing else to escape.
std::string programTarget(const DomainSettings& settings, const std::string& domain,
                          const std::vector<std::pair<std::string, std::string>>& keys, bool inMarkup)
{
    const char* const separator = inMarkup ? "&amp;" : "&";
    std::string link;
    link.reserve(96);
    appendProgramPath(link, settings, inMarkup);
    bool named = false;
    for (const auto& [key, value] : keys) {
        appendUrlEncoded(link, key);
        link += '=';
        appendUrlEncoded(link, value);
        link += separator;
        // A caller's own lang key takes the place of the configured language; without this note
        // the link would carry lang twice.
        named = named || key == "lang";
    }
    appendProgramTail(link, settings, domain, named, separator);
    return link;
}

} // namespace

// For places outside markup, such as a Location header, where the ampersands must stay plain.
std::string programAddress(const DomainSettings& settings, const std::string& domain,
                           const std::vector<std::pair<std::string, std::string>>& keys)
{
    return programTarget(settings, domain, keys, false);
}

// For use directly in an attribute. The result is already escaped, and escaping it again would
// spoil the separators.
std::string programLink(const DomainSettings& settings, const std::string& domain,
                        const std::vector<std::pair<std::string, std::string>>& keys)
{
    return programTarget(settings, domain, keys, true);
}

// Builds the parts that do not vary once, for pages with many links. The tail is made as if no key
// named a language, so a link with a lang key of its own belongs to programLink.
ProgramLinks::ProgramLinks(const DomainSettings& settings, const std::string& domain)
{
    appendProgramPath(head, settings, true);
    tail = "&amp;";
    appendProgramTail(tail, settings, domain, false, "&amp;");
}

std::string ProgramLinks::operator()(const char* key, std::string_view value) const
{
    std::string link;
    // Only an estimate to save reallocations: URL encoding can triple a byte, and the string then
    // simply grows.
    link.reserve(head.size() + tail.size() + 2 * value.size() + 24);
    link += head;
    appendUrlEncoded(link, key);
    link += '=';
    appendUrlEncoded(link, value);
    link += tail;
    return link;
}

void sendRedirect(std::ostream& out, const std::string& address)
{
    // The host part comes from the web server's environment: a control
    // character there must not end the header line.
    std::string location;
    for (char c : address) {
        // Plain char may be signed. Without the cast, bytes from 0x80 up would be negative, count
        // as control characters and index the digit table out of range.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char* const hex = "0123456789ABCDEF";
            location += '%';
            // The high half comes first: a line feed, 0x0A, becomes %0A. Other bytes, percent
            // signs included, pass unchanged, so existing encoding is not encoded twice.
            location += hex[byte >> 4];
            location += hex[byte & 15];
        } else {
            location += c;
        }
    }
    // The empty line after Content-Type ends the headers; the short text body is for clients that
    // do not follow the redirect.
    out << "Status: 303 See Other\n"
        << "Location: " << location << "\n"
        << securityHeaders()
        << "Cache-Control: no-store\n"
        << "Content-Type: text/plain; charset=UTF-8\n\n"
        << "See " << location << "\n";
    out.flush();
}

namespace {

bool isUtf8(const std::string& charset)
{
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

} // namespace

Document::Document(const DomainSettings& settings, std::string domain, std::string title)
    : settings_(settings), domain_(std::move(domain)), title_(std::move(title))
{
}

namespace {

// A browser may keep the page it leaves for Back, typed values included; a
// password must not come back with it.
const char* const kPasswordClearing =
    "addEventListener(\"pagehide\",function(){document.querySelectorAll("
    "\"input[type=password]\").forEach(function(i){i.value=\"\";});});";

} // namespace

std::vector<std::string> Document::inlineStyles() const
{
    std::vector<std::string> styles;
    // A configured stylesheet replaces the built-in one, but the colour rule below is added in
    // either case.
    if (settings_.getStyleSheetUrl().empty()) {
        styles.push_back(inlineStyleSheet());
    }
    const std::string colours = colourRule(settings_);
    if (!colours.empty()) {
        // Stays last so that it wins over earlier rules of the same specificity.
        styles.push_back(colours);
    }
    return styles;
}

std::vector<std::string> Document::inlineScripts() const
{
    // The script goes only into pages marked noStore_; other pages carry no inline script.
    return noStore_ ? std::vector<std::string>{kPasswordClearing} : std::vector<std::string>{};
}

std::string Document::styleElements() const
{
    std::string out;
    if (!settings_.getStyleSheetUrl().empty()) {
        out += "<link rel=\"stylesheet\" href=\"" + markup::attr(settings_.getStyleSheetUrl()) + "\">\n";
    }
    for (const std::string& style : inlineStyles()) {
        // The text goes in unescaped, because browsers do not decode entities inside a style
        // element.
        out += "<style>" + style + "</style>\n";
    }
    return out;
}

std::string Document::scriptElements() const
{
    // The suggestions come from a script at the program's own address, so
    // that a policy of scripts from the page's own origin allows it;
    // without it the search box is the plain one.
    std::string scripts;
    if (settings_.getSearchSuggestions()) {
        // Deferred scripts run once the document is parsed, so they find the form although they
        // stand in the head.
        scripts += "<script src=\"" + programLink(settings_, domain_, {{"quorlexscript", "suggest"}}) +
                   "\" defer></script>\n";
    }
    if (offersAddValue()) {
        scripts += "<script src=\"" + programLink(settings_, domain_, {{"quorlexscript", "edit"}}) +
                   "\" defer></script>\n";
    }
    return scripts;
}

// A modify form's boxes of inputs get the "Add another" buttons of the
// edit script, wherever the form is shown (also again after a refusal).
bool Document::offersAddValue() const
{
    // The content is searched once and the answer kept, as both the headers and the head ask for
    // it. The content must therefore be complete before the first call.
    if (!valuesOffered_) {
        valuesOffered_ = content_.find(kValuesBox) != std::string::npos;
    }
    return *valuesOffered_;
}

std::string Document::searchOptions() const
{
    std::string options;
    std::vector<std::string> seen;
    if (!settings_.getQuickSearch().empty()) {
        options += std::string("<option value=\"") + kQuickSearchOption + "\"" +
                   (searchBox_.option == kQuickSearchOption ? " selected" : "") + ">" + i18n::tr("All fields") +
                   "</option>";
        // Counts as seen, so a field whose search option has the same text is not listed a second
        // time.
        seen.push_back(kQuickSearchOption);
    }
    for (int j = 0; j < settings_.getFieldCount(); ++j) {
        const std::string& option = settings_.field(j).searchOption;
        bool repeated = false;
        for (const std::string& earlier : seen) {
            repeated = repeated || earlier == option;
        }
        // A field without a search option is not offered, and of several fields sharing one only
        // the first is listed, with its own text.
        if (option.empty() || repeated) {
            continue;
        }
        seen.push_back(option);
        const std::string& shown = settings_.field(j).optionText.empty() ? option : settings_.field(j).optionText;
        options += "<option value=\"" + markup::attr(option) + "\"" +
                   (option == searchBox_.option ? " selected" : "") + ">" + markup::text(shown) + "</option>";
    }
    return options;
}

// The domain and language travel as hidden inputs because a browser replaces the query of the
// action address when it submits a GET form.
std::string Document::searchForm() const
{
    const std::string options = searchOptions();
    std::string form = "<form class=\"search-form\" role=\"search\" method=\"get\" action=\"" +
                       markup::attr(programPath(settings_)) + "\">\n";
    form += "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" + markup::attr(domain_) + "\">\n";
    if (!settings_.linkLanguage().empty()) {
        form += "<input type=\"hidden\" name=\"lang\" value=\"" + markup::attr(settings_.linkLanguage()) + "\">\n";
    }
    // Without options there is no select, and the form sends no selectoption at all.
    if (!options.empty()) {
        form += std::string("<div class=\"field\"><label for=\"search-option\">") + i18n::tr("Search by") +
                "</label><select id=\"search-option\" name=\"selectoption\">" + options + "</select></div>\n";
    }
    form += std::string("<div class=\"field\"><label for=\"search-text\">") + i18n::tr("Search for") +
            "</label><input type=\"search\" id=\"search-text\" name=\"searchfor\" value=\"" +
            markup::attr(searchBox_.text) + "\" required></div>\n";

    form += std::string("<button type=\"submit\">") + i18n::tr("Search") + "</button>\n</form>\n";
    return form;
}

void Document::send(std::ostream& out) const
{
    const std::string charset = settings_.getHtmlCharset().empty() ? "UTF-8" : settings_.getHtmlCharset();
    // A CGI response without a Status line counts as 200, so only other statuses are written.
    if (status_ != Status::Ok) {
        out << "Status: " << static_cast<int>(status_) << " " << reasonPhrase(status_) << "\n";
    }
    out << "Content-Type: text/html; charset=" << charset << "\n";
    // With several languages the same address can give different pages, and Vary tells caches to
    // keep them apart by the browser's preference.
    if (!settings_.getHtmlLanguages().empty()) {
        out << "Content-Language: " << settings_.pageLanguage() << "\n"
            << "Vary: Accept-Language\n";
    }
    for (const std::string& method : allowed_) {
        out << "Allow: " << method << "\n";
    }
    // The two flags repeat the conditions under which scriptElements adds its scripts. A change to
    // one must be made in the other, or the headers no longer fit the page.
    out << securityHeaders(inlineStyles(), inlineScripts(), settings_.getSearchSuggestions() || offersAddValue(),
                           settings_.getSearchSuggestions());
    if (noStore_) {
        out << "Cache-Control: no-store\n";
    }
    // The empty line ends the headers; a header written after it would show up in the page.
    out << "\n";
    // The page is collected in a string first because documentText works on the whole text.
    std::ostringstream page;
    writePage(page, charset);
    out << markup::documentText(page.str(), isUtf8(charset));
    out.flush();
}

// Everything after the headers. Values were escaped where they entered;
// send() then replaces what the HTML parser has no place for.
void Document::writePage(std::ostream& out, const std::string& charset) const
{
    // The direction is set only when page languages are configured; otherwise the page keeps the
    // browser's default, left to right.
    const bool languages = !settings_.getHtmlLanguages().empty();
    const std::string& language = settings_.pageLanguage();
    out << "<!DOCTYPE html>\n<html lang=\"" << markup::attr(language) << "\""
        << (languages && i18n::isRightToLeft(language) ? " dir=\"rtl\"" : "") << ">\n<head>\n"
        << "<meta charset=\"" << markup::attr(charset) << "\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << markup::text(title_) << " \u2013 " << settings_.getOrgName() << "</title>\n"
        << styleElements() << scriptElements() << "</head>\n<body>\n"
        << "<a class=\"skip-link\" href=\"#content\">" << i18n::tr("Skip to the content") << "</a>\n"
        << "<header class=\"site-header\">\n<p class=\"site-name\">";
    const std::string& returnLink = settings_.getUrlReturnLink();
    if (returnLink.empty()) {
        out << settings_.getOrgName();
    } else {
        // The leading slash is added here, so the directive holds a path from the site's root
        // without one.
        out << "<a href=\"/" << markup::attr(returnLink) << "\">" << settings_.getOrgName() << "</a>";
    }
    out << "</p>\n" << languageMenu_ << "<nav aria-label=\"" << markup::attr(i18n::tr("Directory search")) << "\">\n"
        << searchForm() << "</nav>\n</header>\n"
        << "<main id=\"content\">\n<h1>" << heading_ << "</h1>\n"
        << content_ << "</main>\n"
        << "<footer class=\"site-footer\"><p>"
        << i18n::fill(i18n::tr("Quorlex &quot;{1}&quot; from Tovarin"), {version::kEditionLabel}) << "</p></footer>\n";
    for (const std::string& script : inlineScripts()) {
        out << "<script>" << script << "</script>\n";
    }
    out << "</body>\n</html>\n";
}

} // namespace html5
