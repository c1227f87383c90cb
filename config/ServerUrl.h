// The address of the web server on which the program runs: scheme, host
// and, when needed, port.
#pragma once

#include <string>

class DomainSettings;
class ServiceNames;

// Builds scheme, host and (when needed) port of the web server on which the
// program runs, from the settings as they are when build() is called.
class ServerUrl {
public:
    // names: the services database's answers kept from earlier requests;
    // without it the port is looked up afresh.
    explicit ServerUrl(const DomainSettings& settings, ServiceNames* names = nullptr);
    // The base URL without a trailing "/". Its host may come from the
    // request's SERVER_NAME: escape it wherever it is written into markup.
    std::string build();

private:
    void compute();

    const DomainSettings& settings;
    ServiceNames* names;
    std::string scheme;
    std::string portText;
    std::string url;
};
