// The map configuration of the domain and the postal address of the entry
// being rendered, from which the map link of a result row is built.
#pragma once

#include <optional>
#include <string>

// The provider texts that select a map service's query form. A domain names
// one of them, exactly, as its provider; any other text is linked as it is.
namespace mapProvider {
inline constexpr const char* kMapQuest = "www.mapquest.com/";
inline constexpr const char* kYahooMaps = "maps.yahoo.com/";
inline constexpr const char* kGoogleMaps = "maps.google.com/";
} // namespace mapProvider

class MapAddress {
public:
    // Configuration, set by the configuration reader.
    void setHttpPrefix(bool on) { httpPrefix = on; }
    void setProvider(const std::string& text) { provider = text; }
    void setLinkText(const std::string& text) { linkText = text.empty() ? "Map" : text; }
    void setCountryAttribute(const std::string& name) { countryAttribute = name; }
    void setPostalCodeAttribute(const std::string& name) { postalCodeAttribute = name; }
    void setStateAttribute(const std::string& name) { stateAttribute = name; }
    void setCityAttribute(const std::string& name) { cityAttribute = name; }
    void setStreetAttribute(const std::string& name) { streetAttribute = name; }

    bool getHttpPrefix() const { return httpPrefix; }
    const std::string& getProvider() const { return provider; }
    const std::string& getLinkText() const { return linkText; }

    // Address of the current entry. clearAddress empties it before an
    // entry is read; feed gives a value to the first address part (country,
    // postal code, state, city, street) whose attribute name equals the
    // attribute's in any letter case, replacing what that part held. A
    // missing or empty name or value changes nothing.
    void clearAddress();
    void feed(const char* attributeName, const char* value);
    // The map link target for the configured provider, or nothing when
    // neither state and city nor the postal code are known. The address
    // values in it are URL-encoded and escaped, so the target stands in an
    // href as it is; the http prefix and the provider are the
    // administrator's and are written unchanged.
    std::optional<std::string> mapUrl() const;

    const std::string& getCountry() const { return country; }
    const std::string& getPostalCode() const { return postalCode; }
    const std::string& getState() const { return state; }
    const std::string& getCity() const { return city; }
    const std::string& getStreet() const { return street; }

private:
    bool httpPrefix = false;
    std::string provider;
    std::string linkText;
    std::string countryAttribute;
    std::string postalCodeAttribute;
    std::string stateAttribute;
    std::string cityAttribute;
    std::string streetAttribute;
    std::string country;
    std::string postalCode;
    std::string state;
    std::string city;
    std::string street;
};
