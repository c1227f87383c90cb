// The classic order of a result list against the client library's own
// entry sort with the same comparison (ignoring letter case), over one
// answer of the test directory: entries without the sort attribute, with
// several values, ties that keep the directory's order, values that differ
// in letter case alone or where letter case turns the byte order, and
// letters beyond ASCII. The closing message follows the entries.

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Config.h"
#include "ConfigFile.h"
#include "Directory.h"
#include "config/DomainSettings.h"
#include "search/Listing.h"

namespace quorlex::test {
namespace {

using Dns = std::vector<std::string>;

int compareIgnoringCase(const char* left, const char* right) { return strcasecmp(left, right); }

// The DNs of the messages in the order the library's sort puts them, ""
// for a message that is not an entry.
Dns librarySorted(LDAP* session, SearchResponse response, const std::string& attribute)
{
    LDAPMessage* chain = response.release();
    EXPECT_EQ(ldap_sort_entries(session, &chain, attribute.c_str(), compareIgnoringCase), LDAP_SUCCESS);
    response.reset(chain);
    Dns dns;
    for (LDAPMessage* message = ldap_first_message(session, chain); message != nullptr;
         message = ldap_next_message(session, message)) {
        const LdapText dn(ldap_msgtype(message) == LDAP_RES_SEARCH_ENTRY ? ldap_get_dn(session, message) : nullptr);
        dns.push_back(dn ? dn.get() : "");
    }
    return dns;
}

class ClassicOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string ou = uniqueName("Order");
        base = "ou=" + ou + "," + Directory::peopleBase;
        scratch.emplace_back(base, Attributes{{"objectClass", "organizationalUnit"}, {"ou", ou}});
        // In the directory's order, which the ties keep.
        const std::vector<Attributes> people = {
            {{"cn", "No Title One"}},
            {{"cn", "beta lower"}, {"title", "beta"}},
            {{"cn", "Several Values Second"}, {"title", "gamma"}, {"title", "beta"}},
            {{"cn", "Beta Capital"}, {"title", "Beta"}},
            {{"cn", "BETA Longer"}, {"title", "BETA"}, {"title", "x"}},
            {{"cn", "No Title Two"}},
            {{"cn", "Underscore"}, {"title", "alpha_"}},
            {{"cn", "Capital Z"}, {"title", "alphaZ"}},
            {{"cn", "Prefix"}, {"title", "alph"}},
            {{"cn", "Several Values First"}, {"title", "gamma"}, {"title", "alpha"}},
            {{"cn", "Gamma Alone"}, {"title", "Gamma"}},
            {{"cn", "Umlaut Capital"}, {"title", "\xC3\x84rger"}},
            {{"cn", "Umlaut Small"}, {"title", "\xC3\xA4rger"}},
            {{"cn", "beta again"}, {"title", "bEtA"}},
            {{"cn", "Digits"}, {"title", "10"}},
            {{"cn", "Blank Inside"}, {"title", "alpha beta"}},
        };
        for (Attributes person : people) {
            const std::string cn = person.front().second;
            person.insert(person.begin(), {{"objectClass", "inetOrgPerson"}, {"sn", "Order"}});
            scratch.emplace_back("cn=" + dnValue(cn) + "," + base, person);
        }
    }

    // The DNs in the program's classic order, and in the library's order
    // of the same answer.
    void sortBoth(const std::string& attribute, Dns& ours, Dns& library)
    {
        const ConfigFile file(Config().setting("SearchBase:" + base).setting("SortResultsBy:" + attribute).text());
        DomainSettings settings;
        ASSERT_EQ(settings.readConfiguration(Config::domain).plain(), "");
        DirectorySearch search(settings, RenderMode::ResultRow);
        ASSERT_FALSE(search.open());
        ASSERT_EQ(search.run("(objectClass=inetOrgPerson)"), LDAP_SUCCESS);
        search.sort(Ordering::Classic);
        search.visit([&ours](CollectedEntry& entry) { ours.push_back(entry.dn); });
        library = librarySorted(search.handle(), search.takeResponse(), attribute);
    }

    // The DNs in the directory's order.
    Dns unsorted()
    {
        const ConfigFile file(Config().setting("SearchBase:" + base).text());
        DomainSettings settings;
        EXPECT_EQ(settings.readConfiguration(Config::domain).plain(), "");
        DirectorySearch search(settings, RenderMode::ResultRow);
        EXPECT_FALSE(search.open());
        EXPECT_EQ(search.run("(objectClass=inetOrgPerson)"), LDAP_SUCCESS);
        Dns dns;
        search.visit([&dns](CollectedEntry& entry) { dns.push_back(entry.dn); });
        return dns;
    }

    std::string base;
    std::vector<ScratchEntry> scratch;
};

TEST_F(ClassicOrder, IsTheLibrarysEntrySortWithTheSameComparison)
{
    for (const std::string attribute : {"title", "TITLE", "cn", "description"}) {
        SCOPED_TRACE(attribute);
        Dns ours;
        Dns library;
        sortBoth(attribute, ours, library);
        ASSERT_EQ(ours.size(), scratch.size()); // the people and the closing message
        EXPECT_EQ(ours, library);
        EXPECT_EQ(ours.back(), "");
    }
}

TEST_F(ClassicOrder, PutsEntriesWithoutTheAttributeFirstAndKeepsTies)
{
    Dns ours;
    Dns library;
    sortBoth("title", ours, library);
    const Dns answered = unsorted();
    // Groups of equal keys in order; within a group, the directory's order.
    const std::vector<std::vector<std::string>> groups = {
        {"No Title One", "No Title Two"},
        {"Digits"},
        {"Prefix"},
        {"Blank Inside"},
        {"Underscore"},
        {"Capital Z"},
        {"beta lower", "Beta Capital", "beta again"},
        {"BETA Longer"},
        {"Gamma Alone"},
        {"Several Values First"},
        {"Several Values Second"},
        {"Umlaut Capital"},
        {"Umlaut Small"},
    };
    Dns expected;
    for (const std::vector<std::string>& group : groups) {
        Dns dns;
        for (const std::string& cn : group) {
            dns.push_back("cn=" + cn + "," + base);
        }
        std::sort(dns.begin(), dns.end(), [&answered](const std::string& left, const std::string& right) {
            return std::find(answered.begin(), answered.end(), left) <
                   std::find(answered.begin(), answered.end(), right);
        });
        expected.insert(expected.end(), dns.begin(), dns.end());
    }
    expected.push_back("");
    EXPECT_EQ(ours, expected);
}

} // namespace
} // namespace quorlex::test
