// One page of the Html5 page type. The content is gathered first and the
// response written at the end, so that the HTTP status can follow from
// what happened: a page that finds no entry answers 404, a directory that
// cannot be reached 502, and so on. Every value from the directory or the
// request is escaped (markup::text, markup::attr) before it is added.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class DomainSettings;

namespace html5 {

// The statuses the page type answers with.
enum class Status {
    Ok = 200,
    BadRequest = 400,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    Conflict = 409,
    InternalError = 500,
    BadGateway = 502,
};

const char* reasonPhrase(Status status);

// The search option of the quick search over every field that QuickSearch
// names, the first of the search box.
extern const char* const kQuickSearchOption;

// What the search box of every page shows and offers.
struct SearchBox {
    std::string option; // the chosen search option (the request's)
    std::string text;   // the searched text (the request's)
};

class Document {
public:
    // title: plain text of the title element (escaped here); the domain
    // name is the request's.
    Document(const DomainSettings& settings, std::string domain, std::string title);

    // The title element's text, once the page knows what it shows.
    void title(std::string text) { title_ = std::move(text); }
    // The page's one h1, as markup (escape what comes from outside).
    void heading(std::string markup) { heading_ = std::move(markup); }
    // Markup appended to the main element after the heading.
    Document& operator<<(const std::string& markup)
    {
        content_ += markup;
        valuesOffered_.reset();
        return *this;
    }
    void status(Status status) { status_ = status; }
    Status status() const { return status_; }
    void searchBox(SearchBox box) { searchBox_ = std::move(box); }
    // Form pages must not stay in the browser's cache: Back then shows them
    // anew and never with a password typed earlier.
    void noStore() { noStore_ = true; }
    // The header's language menu, as markup.
    void languageMenu(std::string markup) { languageMenu_ = std::move(markup); }
    // The methods an Allow header names (with 405).
    void allow(std::string method) { allowed_.push_back(std::move(method)); }

    // Writes the HTTP header and the whole document.
    void send(std::ostream& out) const;

private:
    void writePage(std::ostream& out, const std::string& charset) const;
    std::string searchForm() const;
    std::string styleElements() const;
    std::string searchOptions() const;
    std::string scriptElements() const;
    bool offersAddValue() const;
    // The texts of the page's own style and script elements, which the
    // response's policy allows by their hashes.
    std::vector<std::string> inlineStyles() const;
    std::vector<std::string> inlineScripts() const;

    const DomainSettings& settings_;
    std::string domain_;
    std::string title_;
    std::string heading_;
    std::string content_;
    // Whether the content holds a box of several values, once looked up:
    // the headers and the scripts both ask.
    mutable std::optional<bool> valuesOffered_;
    Status status_ = Status::Ok;
    SearchBox searchBox_;
    bool noStore_ = false;
    std::string languageMenu_;
    std::vector<std::string> allowed_;
};

// The path of the program ("/" + CgiBinPath + "quorlex.cgi"), for forms and
// links: they lead back to the server the page came from.
std::string programPath(const DomainSettings& settings);

// The address of the program with the key-value pairs URL-encoded and
// joined by "&", and the domain last, not escaped for markup.
std::string programAddress(const DomainSettings& settings, const std::string& domain,
                           const std::vector<std::pair<std::string, std::string>>& keys);

// A link back to the program: the path, "?", the key-value pairs URL-encoded
// and joined by "&", and the domain last; escaped for an attribute.
std::string programLink(const DomainSettings& settings, const std::string& domain,
                        const std::vector<std::pair<std::string, std::string>>& keys);

// Links back to the program with one key each, byte for byte as
// programLink writes them, for the rows of a result table: the escaped
// path and what follows the key (the language and the domain) are built
// once. The key is none of the program's own ("lang").
class ProgramLinks {
public:
    ProgramLinks(const DomainSettings& settings, const std::string& domain);
    std::string operator()(const char* key, std::string_view value) const;

private:
    std::string head; // the path and "?"
    std::string tail; // "&amp;", the language and the domain
};

// 303 See Other to a location on this server (a path with its query, not
// escaped for markup): the answer to every change, so that Reload and Back
// show its result page and never send the change again.
void sendRedirect(std::ostream& out, const std::string& location);

} // namespace html5
