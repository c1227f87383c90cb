// The postal address of the rendered entry and the map link built from it.

#include "config/MapAddress.h"

void MapAddress::clearAddress()
{
    country.clear();
    postalCode.clear();
    state.clear();
    city.clear();
    street.clear();
}

void MapAddress::feed(const char*, const char*) {}

std::optional<std::string> MapAddress::mapUrl() const { return std::nullopt; }
