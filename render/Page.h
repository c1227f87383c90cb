// The page of one request: the response it writes, the form it carries,
// the domain it names and that domain's settings. A writer gets the page
// and reaches nothing else; nothing of one request outlives it. How the
// form and the settings are read is the request's business (cgi/Request.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <cgicc/Cgicc.h>

#include "config/DomainSettings.h"
#include "config/PageStyle.h"
#include "config/ServiceNames.h"
#include "directory/ConnectionKeeper.h"
#include "render/PageLayout.h"
#include "render/Response.h"
#include "text/Markup.h"

// What a FastCGI worker keeps from one request to the next: its read
// connections and the services database's answers. A CGI run has none.
struct WorkerMemory {
    directory::ConnectionKeeper connections;
    ServiceNames services;
};

class Page {
public:
    // id: names the request in the logs (see id below).
    Page(Response& response, std::string id);
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The form entry of a key that occurs, whatever its value; null
    // otherwise. Names are compared without regard to case, the first
    // matching entry counts.
    const cgicc::FormEntry* occurringKey(const std::string& key) const;
    // The form entry of a key that occurs with a non-empty value; null
    // otherwise.
    const cgicc::FormEntry* givenKey(const std::string& key) const;
    // The file a multipart form carries under the key (names compared
    // without regard to case); null when it carries none.
    const cgicc::FormFile* uploadedFile(const std::string& key) const;
    // Every entry of the form, in request order.
    const std::vector<cgicc::FormEntry>& formEntries() const;

    // The client's address as the web server gives it (REMOTE_ADDR).
    std::string remoteAddress() const { return form ? form->getEnvironment().getRemoteAddr() : std::string(); }

    const MapSettings& map() const { return settings.map(); }

    // The web server's base URL (ServerUrl). Built once per request, after
    // the settings are read; a worker looks each port up in the services
    // database once.
    const std::string& serverUrl() const;

    // The base URL, "/", CgiBinPath and "quorlex.cgi?": the start of every
    // link back to the program.
    const std::string& scriptAddress() const;

    // What the browser says about where the request comes from, and the
    // address it was sent to: the Origin, Sec-Fetch-Site and Host headers,
    // whether it came over HTTPS, and the method.
    const std::string& origin() const { return originHeader; }
    const std::string& fetchSite() const { return fetchSiteHeader; }
    const std::string& host() const { return hostHeader; }
    bool secure() const { return overHttps; }
    const std::string& method() const { return requestMethod; }

    // The page style: either HTML style, full HTML pages, minimal HTML
    // pages, WML decks.
    bool htmlPage() const { return isHtml(style); }
    bool extraPage() const { return style == PageStyle::HtmlExtra; }
    bool minimalPage() const { return style == PageStyle::HtmlMinimal; }
    bool wmlPage() const { return style == PageStyle::WmlMinimal; }
    // How values are escaped on the domain's pages: for XML in WML decks.
    markup::Dialect dialect() const { return wmlPage() ? markup::Dialect::Wml : markup::Dialect::Html; }

    // The pieces that differ by page type.
    const PageLayout& layout() const { return pageLayoutOf(style); }
    // What HTML pages explain and a deck leaves out: the page's stream, or
    // one that writes nothing.
    std::ostream& notes() const;
    // The outcome line of a change and what follows it, as the page type
    // writes them; nothing where it writes none.
    void writeOutcome(const char* text, const std::string& detail = std::string()) const;
    // The heading that full pages add, and the sub-heading of a change.
    void writeFullHeading(const std::string& text) const;
    void writeSubheading(const std::string& text) const;

    // The next tag of a switching element on this page (text/Markup.h).
    std::string toggle(markup::Switch element, std::initializer_list<markup::Attribute> attributes = {}) const
    {
        return switches.next(element, attributes);
    }

    // Hands what is written so far to the client, before something else
    // (a child process) can write.
    void flushOutput() const { response.flush(); }

    Response& response;
    std::ostream& out;
    // Names this request in the error log and the audit log (wherever its
    // traces must be matched up); different for every request.
    const std::string id;
    DomainSettings settings;
    std::string domain;
    // Full HTML pages until the settings say otherwise, as PageType's default.
    PageStyle style = PageStyle::HtmlExtra;
    // The request's Accept-Language header, as the web server passed it.
    std::string acceptLanguage;
    // The form came in a request body (POST): its values, passwords among
    // them, never go into a link.
    bool posted = false;
    // QUORLEX_LOCALEDIR as the web server passed it: the message catalogs'
    // folder, when it names one.
    std::string catalogFolder;
    // What the FastCGI worker serving the request keeps; null in a CGI run.
    WorkerMemory* worker = nullptr;
    // The worker's read connections; null in a CGI run.
    directory::ConnectionKeeper* keptConnections() const { return worker ? &worker->connections : nullptr; }

protected:
    std::optional<cgicc::Cgicc> form;
    std::string originHeader;
    std::string fetchSiteHeader;
    std::string hostHeader;
    bool overHttps = false;
    std::string requestMethod;

private:
    mutable markup::Switches switches;
    mutable std::string serverUrlText;
    mutable std::string scriptAddressText;
};
