// One request and everything it has: the response it writes, the form it
// carries, the domain it names and that domain's settings. A handler gets
// the request and reaches nothing else; nothing of one request outlives it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include <cgicc/CgiInput.h>
#include <cgicc/Cgicc.h>

#include "cgi/PageStyle.h"
#include "cgi/Response.h"
#include "config/DomainSettings.h"
#include "text/Markup.h"

class Request {
public:
    explicit Request(Response& response);
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Reads the form through the input. Returns an empty string, or the
    // message for the error page when the request cannot be read: a body
    // over the size limit (not read at all), a length that is no number, a
    // body shorter than its length, a multipart body that does not parse.
    std::string readForm(cgicc::CgiInput& input);

    // Reads the configuration of the named domain and decides the page
    // style from it; an empty string, or the message for the error page.
    std::string readSettings(const std::string& domainName);

    // The form entry of a key that occurs, whatever its value; null
    // otherwise. Names are compared without regard to case, the first
    // matching entry counts.
    const cgicc::FormEntry* occurringKey(const std::string& key) const;
    // The form entry of a key that occurs with a non-empty value; null
    // otherwise.
    const cgicc::FormEntry* givenKey(const std::string& key) const;
    // Every entry of the form, in request order.
    const std::vector<cgicc::FormEntry>& formEntries() const;

    const MapSettings& map() const { return settings.map(); }

    // The web server's base URL (ServerUrl). Built once per request
    // (building it looks the port up in the services database), after the
    // settings are read.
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

    // Hands what is written so far to the client, before something else
    // (a child process) can write.
    void flushOutput() const { response.flush(); }

    // The largest request body that is read.
    static constexpr std::size_t kBodyLimit = 1024 * 1024;

    Response& response;
    std::ostream& out;
    DomainSettings settings;
    std::string domain;
    // Full HTML pages until the settings say otherwise, as PageType's default.
    PageStyle style = PageStyle::HtmlExtra;

private:
    std::optional<cgicc::Cgicc> form;
    mutable std::string serverUrlText;
    mutable std::string scriptAddressText;
    std::string configurationFile;
    std::string originHeader;
    std::string fetchSiteHeader;
    std::string hostHeader;
    bool overHttps = false;
    std::string requestMethod;
};

// The input of a CGI run: the process environment and standard input.
class CgiProcessInput : public cgicc::CgiInput {
public:
    // Reads exactly length bytes; a body that ends before throws.
    size_t read(char* data, size_t length) override;
    std::string getenv(const char* name) override;
};
