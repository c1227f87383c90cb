#include "cgi/Request.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

#include "text/ErrorLog.h"
#include "text/PlainText.h"

namespace {

bool carriesBody(const std::string& method)
{
    return strcasecmp(method.c_str(), "POST") == 0 || strcasecmp(method.c_str(), "PUT") == 0;
}

// The body length the request announces: a plain decimal number, or
// nothing for a text that is none (a sign, another character, a number
// past every body size).
std::optional<std::size_t> announcedLength(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    std::size_t length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Past the limit the exact value no longer matters (nor overflows).
        if (length <= Request::kBodyLimit) {
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
    }
    return length;
}

} // namespace

Request::Request(Response& response, WorkerMemory* kept)
    : Page(response, errorlog::newRequestId())
{
    worker = kept;
    errorlog::beginRequest(id);
}

Request::~Request() { errorlog::endRequest(); }

Message Request::readForm(cgicc::CgiInput& input)
{
    if (carriesBody(input.getenv("REQUEST_METHOD"))) {
        const std::optional<std::size_t> length = announcedLength(input.getenv("CONTENT_LENGTH"));
        if (!length) {
            return Message("The request could not be read: its CONTENT_LENGTH is not a number of bytes.");
        }
        if (*length > kBodyLimit) {
            return Message("The request is too large: a request body may hold at most 1 MiB (1048576 bytes).");
        }
    }
    // In a FastCGI worker the web server names the file with each request.
    configurationFile = input.getenv("QUORLEX_CONF");
    acceptLanguage = input.getenv("HTTP_ACCEPT_LANGUAGE");
    catalogFolder = input.getenv("QUORLEX_LOCALEDIR");
    posted = carriesBody(input.getenv("REQUEST_METHOD"));
    originHeader = input.getenv("HTTP_ORIGIN");
    fetchSiteHeader = input.getenv("HTTP_SEC_FETCH_SITE");
    hostHeader = input.getenv("HTTP_HOST");
    const std::string https = input.getenv("HTTPS");
    overHttps = !https.empty() && strcasecmp(https.c_str(), "off") != 0;
    requestMethod = input.getenv("REQUEST_METHOD");
    try {
        form.emplace(&input);
    } catch (const std::bad_alloc&) {
        form.reset();
        throw; // no malformed request: the request's memory ran out
    } catch (const std::exception& error) {
        form.reset();
        return Message("The request could not be read: ").value(error.what()).add(".");
    }
    return Message();
}

Message Request::readSettings(const std::string& domainName)
{
    domain = domainName;
    const cgicc::CgiEnvironment& environment = form->getEnvironment();
    Message message = settings.readConfiguration(
        domain, {configurationFile, environment.getServerName(), static_cast<int>(environment.getServerPort())});
    // Also after an error: the error page is written in the style read so far.
    style = pageStyleOf(settings.getPageType());
    errorlog::setDomain(domain, settings.getLogRequestContext());
    if (!settings.getConfigurationReadError().empty()) {
        errorlog::write("quorlex: cannot read the configuration file " + withVisibleControls(settings.getConfigurationPath()) + ": " +
                        settings.getConfigurationReadError());
    }
    return message;
}

std::string Request::queryString() const { return form ? form->getEnvironment().getQueryString() : std::string(); }

size_t CgiProcessInput::read(char* data, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(STDIN_FILENO, data + done, length - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw std::runtime_error("the body is shorter than its CONTENT_LENGTH");
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string CgiProcessInput::getenv(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}
