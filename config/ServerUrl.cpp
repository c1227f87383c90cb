#include "config/ServerUrl.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <utility>
#include <vector>

#include "config/DomainSettings.h"

ServerUrl::ServerUrl(const DomainSettings& settings) : settings(settings) {}

namespace {

// The web scheme that a port stands for when the address leaves it out,
// else empty. Only web schemes stand without a port: a service such as
// "http-alt" is no scheme a browser could follow. The services database is
// a file read at every look-up, so a FastCGI worker asks once per port.
const std::string& webSchemeOf(int port)
{
    static std::vector<std::pair<int, std::string>> known;
    for (const auto& [knownPort, scheme] : known) {
        if (knownPort == port) {
            return scheme;
        }
    }
    const servent* service = getservbyport(htons(static_cast<uint16_t>(port)), nullptr);
    std::string scheme;
    if (service != nullptr &&
        (std::strcmp(service->s_name, "http") == 0 || std::strcmp(service->s_name, "https") == 0)) {
        scheme = service->s_name;
    }
    known.emplace_back(port, std::move(scheme));
    return known.back().second;
}

} // namespace

void ServerUrl::compute()
{
    const int port = settings.getWebServerPort();
    portText = std::to_string(port);
    const std::string& webScheme = webSchemeOf(port);
    if (!webScheme.empty()) {
        scheme = webScheme;
        url = scheme + "://" + settings.getWebServer();
    } else {
        scheme = "http";
        url = "http://" + settings.getWebServer() + ":" + portText;
    }
}

std::string ServerUrl::build()
{
    compute();
    return url;
}
