// The map configuration of a domain: whether and how result rows link an
// entry's postal address to a map service.
#pragma once

#include <string>

// The provider texts that select a map service's query form. A domain names
// one of them, exactly, as its provider; any other text is linked as it is.
namespace mapProvider {
inline constexpr const char* kMapQuest = "www.mapquest.com/";
inline constexpr const char* kYahooMaps = "maps.yahoo.com/";
inline constexpr const char* kGoogleMaps = "maps.google.com/";
} // namespace mapProvider

// Values 2 to 9 of the DisplayMapURL line.
struct MapSettings {
    bool httpPrefix = false;
    std::string provider;
    std::string linkText; // "Map" when the line gives it empty
    std::string countryAttribute;
    std::string postalCodeAttribute;
    std::string stateAttribute;
    std::string cityAttribute;
    std::string streetAttribute;
};
