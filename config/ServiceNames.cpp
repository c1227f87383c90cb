/*
 * Finds a port's service name in the system database and keeps each answer, empty ones too, in a
 * list searched from the front.
 */
#include "config/ServiceNames.h"

#include <arpa/inet.h>
#include <netdb.h>

std::string ServiceNames::lookUp(int port)
{
    // getservbyport expects network byte order, hence htons.
    const servent* service = getservbyport(htons(static_cast<uint16_t>(port)), nullptr);
    return service != nullptr && service->s_name != nullptr ? std::string(service->s_name) : std::string();
}

const std::string& ServiceNames::nameOf(int port)
{
    for (const auto& [number, name] : known) {
        if (number == port) {
            return name;
        }
    }
    known.emplace_back(port, lookUp(port));
    return known.back().second;
}
