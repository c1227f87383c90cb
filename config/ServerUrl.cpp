#include "config/ServerUrl.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "config/DomainSettings.h"

ServerUrl::ServerUrl(const DomainSettings& settings) : settings(settings) {}

void ServerUrl::compute()
{
    const int port = settings.getWebServerPort();
    portText = std::to_string(port);
    const servent* service = getservbyport(htons(static_cast<uint16_t>(port)), nullptr);
    // Only web schemes stand without a port: a service such as "http-alt"
    // is no scheme a browser could follow.
    if (service != nullptr &&
        (std::strcmp(service->s_name, "http") == 0 || std::strcmp(service->s_name, "https") == 0)) {
        scheme = service->s_name;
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
