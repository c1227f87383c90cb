// The address feed and the map URL of the three providers and of any other
// provider text. The configuration names the address attributes; each case
// chooses its provider and http prefix.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ConfigFile.h"
#include <unistd.h>

#include "config/DomainSettings.h"
#include "search/PostalAddress.h"

namespace {

// Country, postal code, state, city and street attributes, in that order.
const char* const kConfiguration =
    "program:quorlex\n"
    "version:1.10\n"
    "START:test\n"
    "DisplayMapURL:T:T:www.mapquest.com/:Map:c:postalCode:st:l:street\n";

// A null member stands for an attribute the entry does not have; feeding it changes nothing.
struct Address {
    const char* country;
    const char* postalCode;
    const char* state;
    const char* city;
    const char* street;
};

// Reads the configuration before every case into the case's own map
// settings and starts from an empty address.
class MapLinks : public ::testing::Test {
protected:
    // The file has to exist before the settings are read. The map settings are kept in the fixture
    // because the settings object ends with this function, and cases may then change them freely.
    // If reading reports an error, the assertion keeps the case body from running.
    void SetUp() override
    {
        const quorlex::test::ConfigFile file(kConfiguration);
        DomainSettings settings;
        ASSERT_EQ(settings.readConfiguration("test").plain(), "");
        map = settings.map();
    }

    // Feeds the address as the entry renderer does, one attribute at a time.
    void feed(const Address& address)
    {
        // Null values are skipped, not stored as empty, so without this the previous address would
        // show through. Feeding kStateOnly and then kCityOnly would leave NY beside New York, and
        // a link would appear where none is expected.
        postal.clear();
        postal.feed(map, "c", address.country);
        postal.feed(map, "postalCode", address.postalCode);
        postal.feed(map, "st", address.state);
        postal.feed(map, "l", address.city);
        postal.feed(map, "street", address.street);
    }

    // Leaves the provider and prefix in map and the address in postal. Cases rely on this when
    // they call the append methods afterwards without feeding again.
    std::optional<std::string> urlFor(const char* provider, bool httpPrefix, const Address& address)
    {
        map.provider = provider;
        map.httpPrefix = httpPrefix;
        feed(address);
        return postal.mapUrl(map);
    }

    MapSettings map;
    PostalAddress postal;
};

// A postal code alone, or city and state together, is enough for a link. The last two addresses
// lack one half of that pair, and their country and street do not make up for it.
const Address kFull{"US", "10001", "NY", "New York", "1 Main St"};
const Address kPostalCodeOnly{nullptr, "10001", nullptr, nullptr, nullptr};
const Address kCityAndState{nullptr, nullptr, "IL", "Springfield", nullptr};
const Address kStateOnly{"US", nullptr, "NY", nullptr, "1 Main St"};
const Address kCityOnly{"US", nullptr, nullptr, "New York", "1 Main St"};

struct UrlCase {
    const char* provider;
    bool httpPrefix;
    Address address;
    const char* expected;
};

TEST_F(MapLinks, EachProviderBuildsItsQuery)
{
    // Yahoo joins city, state and postal code with an encoded comma and a plus, giving
    // New+York%2C+NY%2C+10001. Google puts %20 between the parts while a blank inside a part
    // becomes a plus, so 1+Main+St%20New+York keeps street and city apart. MapQuest leaves out the
    // parameter of a part that is missing.
    const UrlCase cases[] = {
        {"www.mapquest.com/", true, kFull,
         "http://www.mapquest.com/maps/map.adp?searchtype=address&country=US&address=1+Main+St&city=New+York"
         "&state=NY&zipcode=10001"},
        {"www.mapquest.com/", false, kPostalCodeOnly, "www.mapquest.com/maps/map.adp?searchtype=address&zipcode=10001"},
        {"www.mapquest.com/", false, kCityAndState, "www.mapquest.com/maps/map.adp?searchtype=address&city=Springfield&state=IL"},
        {"maps.yahoo.com/", true, kFull,
         "http://maps.yahoo.com/maps_result?addr=1+Main+St&csz=New+York%2C+NY%2C+10001&country=US"},
        {"maps.yahoo.com/", false, kCityAndState, "maps.yahoo.com/maps_result?addr=&csz=Springfield%2C+IL"},
        // The separators before state and postal code stand without a city.
        {"maps.yahoo.com/", false, kPostalCodeOnly, "maps.yahoo.com/maps_result?addr=%2C+10001"},
        {"maps.yahoo.com/", false, {nullptr, "10001", "NY", nullptr, nullptr},
         "maps.yahoo.com/maps_result?addr=%2C+NY%2C+10001"},
        {"maps.google.com/", true, kFull,
         "http://maps.google.com/lochp?hl=en&tab=wl&q=1+Main+St%20New+York%20NY%2010001%20US"},
        {"maps.google.com/", false, kPostalCodeOnly, "maps.google.com/lochp?hl=en&tab=wl&q=10001"},
        {"maps.google.com/", false, kCityAndState, "maps.google.com/lochp?hl=en&tab=wl&q=Springfield%20IL"},
        // Any other provider text is the whole link, letter case counting.
        {"www.example.org/map.cgi", true, kFull, "http://www.example.org/map.cgi"},
        {"WWW.MAPQUEST.COM/", false, kFull, "WWW.MAPQUEST.COM/"},
        {"www.mapquest.com", false, kFull, "www.mapquest.com"},
        {"", true, kPostalCodeOnly, "http://"},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(urlFor(c.provider, c.httpPrefix, c.address), std::optional<std::string>(c.expected))
            << c.provider << " -> " << c.expected;
        // A result list writes the start once and the query of each row.
        std::string parts = "<a href=\"";
        // The start depends on the map settings alone and needs no address, which is what lets a
        // list share it between rows.
        PostalAddress::appendMapUrlStart(parts, map);
        // Works on the address urlFor has just fed. It reports success even for a provider text
        // without a query, so true means that the address is sufficient, not that something was
        // added.
        EXPECT_TRUE(postal.appendMapQuery(parts, map));
        // The two pieces put together have to equal the URL made in one go, so both ways of
        // building it must change together.
        EXPECT_EQ(parts, std::string("<a href=\"") + c.expected) << c.provider;
    }
}

TEST_F(MapLinks, NoUrlWithoutPostalCodeOrBothStateAndCity)
{
    // The last provider takes no address in its link, yet the same rule applies to it: no link
    // without a usable address.
    for (const char* provider : {"www.mapquest.com/", "maps.yahoo.com/", "maps.google.com/", "www.example.org/"}) {
        for (const Address& address : {kStateOnly, kCityOnly, Address{"US", nullptr, nullptr, nullptr, "1 Main St"}}) {
            EXPECT_EQ(urlFor(provider, true, address), std::nullopt) << provider;
            // Starting from a text that is not empty shows that a refused append leaves it as it
            // was, so a caller has nothing to take back.
            std::string query = "x";
            EXPECT_FALSE(postal.appendMapQuery(query, map));
            EXPECT_FALSE(postal.appendMapUrl(query, map));
            EXPECT_EQ(query, "x") << provider;
        }
    }
}

TEST_F(MapLinks, ValuesAreUrlEncodedAndNeverBreakTheAttribute)
{
    // Every part holds a byte with a meaning in HTML or in a URL, or one outside ASCII. The
    // ampersand of 1&2 must become %26, or it would start a new parameter, and the two bytes of
    // the accented letter are encoded one by one as %C3%89.
    const Address hostile{"<b>", "1&2", "N'Y", "Saint-\xC3\x89tienne", "\"><script>alert(1)</script>"};
    const UrlCase cases[] = {
        {"www.mapquest.com/", false, hostile,
         "www.mapquest.com/maps/map.adp?searchtype=address&country=%3Cb%3E"
         "&address=%22%3E%3Cscript%3Ealert%281%29%3C/script%3E&city=Saint-%C3%89tienne&state=N%27Y&zipcode=1%262"},
        {"maps.google.com/", false, {nullptr, nullptr, "NY", "New York City", "1 Main St"},
         "maps.google.com/lochp?hl=en&tab=wl&q=1+Main+St%20New+York+City%20NY"},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(urlFor(c.provider, c.httpPrefix, c.address), std::optional<std::string>(c.expected)) << c.provider;
    }
}

TEST_F(MapLinks, FeedMatchesAttributeNamesInAnyCaseAndKeepsTheLastValue)
{
    postal.feed(map, "C", "DE");
    postal.feed(map, "POSTALCODE", "10115");
    postal.feed(map, "St", "Berlin");
    postal.feed(map, "L", "Berlin-Mitte");
    postal.feed(map, "Street", "Unter den Linden 1");
    // The city is fed a second time under another letter case and replaces Berlin-Mitte. The sn
    // value after it belongs to no part of the address and is ignored.
    postal.feed(map, "l", "Berlin");
    postal.feed(map, "sn", "Roe");
    EXPECT_EQ(postal.getCountry(), "DE");
    EXPECT_EQ(postal.getPostalCode(), "10115");
    EXPECT_EQ(postal.getState(), "Berlin");
    EXPECT_EQ(postal.getCity(), "Berlin");
    EXPECT_EQ(postal.getStreet(), "Unter den Linden 1");

    // Missing names and values change nothing.
    postal.feed(map, nullptr, "Hamburg");
    postal.feed(map, "l", nullptr);
    // An empty value is treated like a missing one and does not wipe out the city stored before.
    postal.feed(map, "l", "");
    EXPECT_EQ(postal.getCity(), "Berlin");
}

TEST_F(MapLinks, AnAttributeNamedForStateAndCityFillsOnlyTheState)
{
    // State and city now share one attribute name. A value goes to the first part that matches,
    // the state, so the city stays empty and, with no postal code either, there is no link.
    map.cityAttribute = "st";
    postal.feed(map, "st", "Texas");
    EXPECT_EQ(postal.getState(), "Texas");
    EXPECT_EQ(postal.getCity(), "");
    EXPECT_EQ(postal.mapUrl(map), std::nullopt);
}

TEST_F(MapLinks, ClearingTheAddressLeavesNothingForTheNextEntry)
{
    // Makes sure the address was complete enough for a link first; otherwise the empty values
    // after clearing would prove nothing.
    ASSERT_NE(urlFor("maps.google.com/", true, kFull), std::nullopt);
    postal.clear();
    for (const std::string& value : {postal.getCountry(), postal.getPostalCode(), postal.getState(),
                                     postal.getCity(), postal.getStreet()}) {
        EXPECT_EQ(value, "");
    }
    EXPECT_EQ(postal.mapUrl(map), std::nullopt);
}

} // namespace
