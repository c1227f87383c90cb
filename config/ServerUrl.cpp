#include "config/ServerUrl.h"

#include "config/DomainSettings.h"
#include "config/ServiceNames.h"

ServerUrl::ServerUrl(const DomainSettings& settings, ServiceNames* names) : settings(settings), names(names) {}

void ServerUrl::compute()
{
    const int port = settings.getWebServerPort();
    portText = std::to_string(port);
    const std::string service = names != nullptr ? names->nameOf(port) : ServiceNames::lookUp(port);
    // Only web schemes stand without a port: a service such as "http-alt"
    // is no scheme a browser could follow.
    if (service == "http" || service == "https") {
        scheme = service;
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
