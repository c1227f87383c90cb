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

namespace html5 {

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
    return "OK";
}

std::string programPath(const DomainSettings& settings) { return "/" + settings.getCgiBinPath() + "quorlex.cgi"; }

std::string programAddress(const DomainSettings& settings, const std::string& domain,
                           const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::string link = programPath(settings) + "?";
    for (const auto& [key, value] : keys) {
        link += urlEncode(key) + "=" + urlEncode(value) + "&";
    }
    return link + "quorlexdomain=" + urlEncode(domain);
}

std::string programLink(const DomainSettings& settings, const std::string& domain,
                        const std::vector<std::pair<std::string, std::string>>& keys)
{
    return markup::attr(programAddress(settings, domain, keys));
}

void sendRedirect(std::ostream& out, const std::string& address)
{
    // The host part comes from the web server's environment: a control
    // character there must not end the header line.
    std::string location;
    for (char c : address) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char* const hex = "0123456789ABCDEF";
            location += '%';
            location += hex[byte >> 4];
            location += hex[byte & 15];
        } else {
            location += c;
        }
    }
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
    if (settings_.getStyleSheetUrl().empty()) {
        styles.push_back(std::string("\n") + kStyleSheet);
    }
    const std::string colours = colourRule(settings_);
    if (!colours.empty()) {
        styles.push_back(colours);
    }
    return styles;
}

std::vector<std::string> Document::inlineScripts() const
{
    return noStore_ ? std::vector<std::string>{kPasswordClearing} : std::vector<std::string>{};
}

std::string Document::styleElements() const
{
    std::string out;
    if (!settings_.getStyleSheetUrl().empty()) {
        out += "<link rel=\"stylesheet\" href=\"" + markup::attr(settings_.getStyleSheetUrl()) + "\">\n";
    }
    for (const std::string& style : inlineStyles()) {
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
bool Document::offersAddValue() const { return content_.find(kValuesBox) != std::string::npos; }

std::string Document::searchOptions() const
{
    std::string options;
    std::vector<std::string> seen;
    if (!settings_.getQuickSearch().empty()) {
        options += std::string("<option value=\"") + kQuickSearchOption + "\"" +
                   (searchBox_.option == kQuickSearchOption ? " selected" : "") + ">" + kQuickSearchOption +
                   "</option>";
        seen.push_back(kQuickSearchOption);
    }
    for (int j = 0; j < settings_.getFieldCount(); ++j) {
        const std::string& option = settings_.field(j).searchOption;
        bool repeated = false;
        for (const std::string& earlier : seen) {
            repeated = repeated || earlier == option;
        }
        if (option.empty() || repeated) {
            continue;
        }
        seen.push_back(option);
        options += "<option value=\"" + markup::attr(option) + "\"" +
                   (option == searchBox_.option ? " selected" : "") + ">" + markup::text(option) + "</option>";
    }
    return options;
}

std::string Document::searchForm() const
{
    const std::string options = searchOptions();
    std::string form = "<form class=\"search-form\" role=\"search\" method=\"get\" action=\"" +
                       markup::attr(programPath(settings_)) + "\">\n";
    form += "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" + markup::attr(domain_) + "\">\n";
    if (!options.empty()) {
        form += "<div class=\"field\"><label for=\"search-option\">Search by</label>"
                "<select id=\"search-option\" name=\"selectoption\">" +
                options + "</select></div>\n";
    }
    form += "<div class=\"field\"><label for=\"search-text\">Search for</label>"
            "<input type=\"search\" id=\"search-text\" name=\"searchfor\" value=\"" +
            markup::attr(searchBox_.text) + "\" required></div>\n";

    form += "<button type=\"submit\">Search</button>\n</form>\n";
    return form;
}

void Document::send(std::ostream& out) const
{
    const std::string charset = settings_.getHtmlCharset().empty() ? "UTF-8" : settings_.getHtmlCharset();
    if (status_ != Status::Ok) {
        out << "Status: " << static_cast<int>(status_) << " " << reasonPhrase(status_) << "\n";
    }
    out << "Content-Type: text/html; charset=" << charset << "\n";
    for (const std::string& method : allowed_) {
        out << "Allow: " << method << "\n";
    }
    out << securityHeaders(inlineStyles(), inlineScripts(), settings_.getSearchSuggestions() || offersAddValue(),
                           settings_.getSearchSuggestions());
    if (noStore_) {
        out << "Cache-Control: no-store\n";
    }
    out << "\n";
    std::ostringstream page;
    writePage(page, charset);
    out << markup::documentText(page.str(), isUtf8(charset));
    out.flush();
}

// Everything after the headers. Values were escaped where they entered;
// send() then replaces what the HTML parser has no place for.
void Document::writePage(std::ostream& out, const std::string& charset) const
{
    out << "<!DOCTYPE html>\n<html lang=\"" << markup::attr(settings_.getHtmlLang()) << "\">\n<head>\n"
        << "<meta charset=\"" << markup::attr(charset) << "\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << markup::text(title_) << " \u2013 " << settings_.getOrgName() << "</title>\n"
        << styleElements() << scriptElements() << "</head>\n<body>\n"
        << "<a class=\"skip-link\" href=\"#content\">Skip to the content</a>\n"
        << "<header class=\"site-header\">\n<p class=\"site-name\">";
    const std::string& returnLink = settings_.getUrlReturnLink();
    if (returnLink.empty()) {
        out << settings_.getOrgName();
    } else {
        out << "<a href=\"/" << markup::attr(returnLink) << "\">" << settings_.getOrgName() << "</a>";
    }
    out << "</p>\n<nav aria-label=\"Directory search\">\n" << searchForm() << "</nav>\n</header>\n"
        << "<main id=\"content\">\n<h1>" << heading_ << "</h1>\n"
        << content_ << "</main>\n"
        << "<footer class=\"site-footer\"><p>Quorlex &quot;" << version::kEditionLabel
        << "&quot; from Tovarin</p></footer>\n";
    for (const std::string& script : inlineScripts()) {
        out << "<script>" << script << "</script>\n";
    }
    out << "</body>\n</html>\n";
}

} // namespace html5
