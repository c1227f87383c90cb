// The postal address of one entry, gathered from its attributes, from which
// the map link of its result row is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/MapSettings.h"

class PostalAddress {
public:
    // Gives a value to the first address part (country, postal code, state,
    // city, street) whose attribute name in the map settings equals the
    // attribute's in any letter case, replacing what that part held. A
    // missing or empty name or value changes nothing.
    void feed(const MapSettings& map, std::string_view attributeName, std::string_view value);
    // The same for C strings; a null name or value changes nothing.
    void feed(const MapSettings& map, const char* attributeName, const char* value);
    // The address part whose attribute that feed would fill (0 to 4, in
    // the order above), or -1; a collection pass looks it up once per name.
    static int partOf(const MapSettings& map, std::string_view attributeName);
    // Gives the value to the part, as feed does; an empty value changes
    // nothing.
    void feedPart(int part, std::string_view value);
    void clear();

    // The map link target for the configured provider, or nothing when
    // neither state and city nor the postal code are known. The address
    // values in it are URL-encoded and escaped, so the target stands in an
    // href as it is; the http prefix and the provider are the
    // administrator's and are written unchanged.
    std::optional<std::string> mapUrl(const MapSettings& map) const;
    // The same target appended to url; false, with nothing appended, when
    // there is none.
    bool appendMapUrl(std::string& url, const MapSettings& map) const;
    // The two parts of that target, for a writer of many: the start, the
    // same for every address (http prefix, provider and the provider's
    // query up to the first address value), and the address values.
    static void appendMapUrlStart(std::string& url, const MapSettings& map);
    bool appendMapQuery(std::string& url, const MapSettings& map) const;

    const std::string& getCountry() const { return country; }
    const std::string& getPostalCode() const { return postalCode; }
    const std::string& getState() const { return state; }
    const std::string& getCity() const { return city; }
    const std::string& getStreet() const { return street; }

private:
    bool mapped() const; // enough of the address for a map

    std::string country;
    std::string postalCode;
    std::string state;
    std::string city;
    std::string street;
};
