// The postal address of an entry and the map link built from it.

#include "search/PostalAddress.h"

#include "directory/EntryReader.h"
#include "text/Markup.h"

namespace {

// Appends the fixed piece and the value, URL-encoded for the query and
// escaped for the attribute, when the value is not empty.
void appendPart(std::string& url, const char* piece, const std::string& value)
{
    // An empty value drops its piece too, so an address without a state gets no bare "&state=" in
    // its link.
    if (!value.empty()) {
        url += piece;
        markup::appendUrl(url, value);
    }
}

} // namespace

void PostalAddress::clear()
{
    country.clear();
    postalCode.clear();
    state.clear();
    city.clear();
    street.clear();
}

int PostalAddress::partOf(const MapSettings& map, std::string_view attributeName)
{
    // Map settings may themselves be empty, so an empty name is turned away before it can be
    // compared with them.
    if (attributeName.empty()) {
        return -1;
    }
    // The position in this array is the part number that feedPart uses, so both arrays must keep
    // the same order. The first match wins: an attribute configured for both state and city fills
    // the state (2) alone.
    const std::string* const names[] = {&map.countryAttribute, &map.postalCodeAttribute, &map.stateAttribute,
                                        &map.cityAttribute, &map.streetAttribute};
    for (int part = 0; part < 5; ++part) {
        if (directory::sameAttributeName(attributeName, *names[part])) {
            return part;
        }
    }
    return -1;
}

void PostalAddress::feedPart(int part, std::string_view value)
{
    std::string* const slots[] = {&country, &postalCode, &state, &city, &street};
    // The range test also absorbs the -1 that partOf gives for an attribute outside the address,
    // so feed can pass its result on unchecked.
    if (part >= 0 && part < 5 && !value.empty()) {
        *slots[part] = value;
    }
}

void PostalAddress::feed(const MapSettings& map, std::string_view attributeName, std::string_view value)
{
    if (!value.empty()) {
        feedPart(partOf(map, attributeName), value);
    }
}

void PostalAddress::feed(const MapSettings& map, const char* attributeName, const char* value)
{
    // A string_view must not be built from a null pointer, so both are tested before the
    // conversion.
    if (attributeName != nullptr && value != nullptr) {
        feed(map, std::string_view(attributeName), std::string_view(value));
    }
}

std::optional<std::string> PostalAddress::mapUrl(const MapSettings& map) const
{
    std::string url;
    if (!appendMapUrl(url, map)) {
        return std::nullopt;
    }
    return url;
}

bool PostalAddress::appendMapUrl(std::string& url, const MapSettings& map) const
{
    // Tested before the start is written, because appendMapQuery would notice a missing address
    // only after url had already grown.
    if (!mapped()) {
        return false;
    }
    appendMapUrlStart(url, map);
    return appendMapQuery(url, map);
}

// A postal code is enough alone, and so are state and city together; a city without its state is
// not. Street and country don't count.
bool PostalAddress::mapped() const { return !((state.empty() || city.empty()) && postalCode.empty()); }

void PostalAddress::appendMapUrlStart(std::string& url, const MapSettings& map)
{
    if (map.httpPrefix) {
        url += "http://";
    }
    // A view compares the lengths first.
    const std::string_view provider = map.provider;
    // No slash is put between the provider and the path that follows, so the provider's text has
    // to bring its own. A provider that matches none of the three gets no path at all.
    url += provider;
    if (provider == std::string_view(mapProvider::kMapQuest)) {
        url += "maps/map.adp?searchtype=address";
    } else if (provider == std::string_view(mapProvider::kYahooMaps)) {
        url += "maps_result?addr=";
    } else if (provider == std::string_view(mapProvider::kGoogleMaps)) {
        url += "lochp?hl=en&tab=wl&q=";
    }
}

bool PostalAddress::appendMapQuery(std::string& url, const MapSettings& map) const
{
    if (!mapped()) {
        return false;
    }
    const std::string_view provider = map.provider;
    if (provider == std::string_view(mapProvider::kMapQuest)) {
        // The start already holds "?searchtype=address", so every part, the first one included,
        // opens with "&".
        appendPart(url, "&country=", country);
        appendPart(url, "&address=", street);
        appendPart(url, "&city=", city);
        appendPart(url, "&state=", state);
        appendPart(url, "&zipcode=", postalCode);
    } else if (provider == std::string_view(mapProvider::kYahooMaps)) {
        // The start ends in "addr=", so the street follows without a piece of its own.
        appendPart(url, "", street);
        appendPart(url, "&csz=", city);
        // City, state and postal code share the one csz parameter, parted by an encoded comma and
        // a blank: Austin, TX and 78701 give "&csz=Austin%2C+TX%2C+78701".
        appendPart(url, "%2C+", state);
        appendPart(url, "%2C+", postalCode);
        appendPart(url, "&country=", country);
    } else if (provider == std::string_view(mapProvider::kGoogleMaps)) {
        // Comparing with this length tells whether a part has been written yet, so that empty
        // leading parts leave no "%20" behind: without a street, Austin and TX give "Austin%20TX".
        const std::size_t queryStart = url.size();
        for (const std::string* part : {&street, &city, &state, &postalCode, &country}) {
            appendPart(url, url.size() == queryStart ? "" : "%20", *part);
        }
    }
    // Also reached for a provider that matches none of the three, with nothing appended: the
    // result tells that the address suffices, not that url grew.
    return true;
}
