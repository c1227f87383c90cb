// Searches of names as people type them, against the people of ou=World in
// the test directory (tests/fixture/fixture.ldif): the quick search over
// several attributes, letters without regard to accents, telephone numbers
// in any format, and the filter that the program sends for them.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "config/DomainSettings.h"
#include "search/TextSearch.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

using Keys = std::vector<std::string>;

const char* const kAll = "All fields";

// Both variants share every setting but SearchFolding, so a search that gives different results in
// the folded and unfolded tests does so through folding alone.
Config worldConfig(bool folding)
{
    Config config;
    config.setting("PageType:Html5")
        .setting("SearchBase:ou=World,dc=example,dc=org")
        .setting("SortResultsBy:cn")
        .setting("QuickSearch:cn sn givenName mail telephoneNumber l")
        .setting("PhoneAttributes:telephoneNumber")
        .setting("SearchFolding:" + std::string(folding ? "T" : "F"));
    return config;
}

// Sorting makes the result independent of the order of the page, so expected lists are written in
// byte order. A failed exit status is recorded with the searched text, and the keys are still
// compared.
Keys found(const std::string& option, const std::string& text, const Config& config)
{
    // The qualified name turns off argument-dependent lookup, which would otherwise add
    // std::search, also callable with three arguments, to the candidates.
    const CgiResult result = quorlex::test::search(option, text, config);
    EXPECT_EQ(result.exitStatus, 0) << text;
    Keys keys = listedKeys(result.body());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The names are UTF-8 bytes, so C3 B6 is one letter. A \x escape takes in every hex digit after
// it: where a digit or a letter from a to f follows the escaped byte, the literal must be split in
// two.
const std::string bergstrom = "Lars Bergstr\xC3\xB6m";
const std::string burger = "Heidi B\xC3\xBCrger";
const std::string lefevre = "Chlo\xC3\xA9 Lef\xC3\xA8vre";

struct SearchCase {
    const char* option;
    std::string text;
    Keys expected; // sorted by bytes
};

TEST(TextSearch, FoldedQuickAndFieldSearches)
{
    // Several cases work in pairs that fix a rule from both sides. "art" must not find Olivia
    // Hart, since a match inside a word does not count, yet "*strom" finds what "strom" does not,
    // because the typed star lifts that rule. "Olivia Berg" finds nobody although each word alone
    // matches someone: one entry has to satisfy all words. Numbers may match at their end, so
    // "0101" finds the entry that "+1 503 555 0101" finds.
    const SearchCase cases[] = {
        {kAll, "Bergstrom", {bergstrom}},
        {kAll, "berg", {"Anders Berg", bergstrom}},
        {kAll, "Burg", {burger, "Karl Burg"}}, // not Berg, not Bergström
        {kAll, "B\xC3\x9CRG", {burger, "Karl Burg"}},
        {kAll, "lefevre", {lefevre}},
        {kAll, "Jose", {"Jos\xC3\xA9 Ortega"}},
        {kAll, "OZTURK", {"Emre \xC3\x96zt\xC3\xBCrk"}},
        {kAll, "Weiss", {"Hans Wei\xC3\x9F"}},
        {kAll, "wei\xC3\x9F", {"Hans Wei\xC3\x9F"}},
        {kAll, "Asa", {"\xC3\x85sa Lind"}},
        {kAll, "Goteborg", {"Anders Berg", bergstrom}},
        {kAll, "\xE7\x8E\x8B", {"\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"}},
        {kAll, "\xE5\xB0\x8F\xE6\x98\x8E", {"\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"}},
        {kAll, "\xD8\xAD\xD8\xAF\xD8\xA7\xD8\xAF", {"\xD9\x84\xD9\x8A\xD9\x84\xD9\x89 \xD8\xAD\xD8\xAF\xD8\xA7\xD8\xAF"}},
        {kAll, "Hart Olivia", {"Olivia Hart"}},
        {kAll, "Hart, Olivia", {"Olivia Hart"}},
        {kAll, "olivia h", {"Olivia Hart"}},
        {kAll, "art", {}},
        {kAll, "Olivia Berg", {}},
        {kAll, "example.com", {"Anders Berg", bergstrom, "Olivia Hart"}},
        {kAll, "+15035550101", {bergstrom}},
        {kAll, "+1 503 555 0101", {bergstrom}},
        {kAll, "(503) 555-0101", {bergstrom}},
        {kAll, "0101", {bergstrom}},
        {kAll, "0110", {"Anders Berg"}},
        {kAll, "503", {burger, "Karl Burg", bergstrom, "Olivia Hart"}},
        {kAll, "5550177", {burger}},
        {kAll, "0102", {}},
        {"surname", "burg", {burger, "Karl Burg"}},
        {"surname", "Bergstrom", {bergstrom}},
        {"surname", "strom", {}},
        {"surname", "*strom", {bergstrom}},
        {"name", "ORTEGA", {"Jos\xC3\xA9 Ortega"}},
        {"phone", "+1 (503) 555-0101", {bergstrom}},
        {"phone", "5035550199", {"Karl Burg"}},
        {"phone", "0110", {"Anders Berg"}},
    };
    const Config config = worldConfig(true);
    for (const SearchCase& c : cases) {
        // All cases share this line, so the message names the option and text that failed. EXPECT
        // lets the remaining cases run.
        EXPECT_EQ(found(c.option, c.text, config), c.expected) << c.option << ": " << c.text;
    }
}

TEST(TextSearch, WithoutFoldingAccentsCount)
{
    // Letter case is still ignored here, as the upper-case spelling of Lefèvre shows; only the
    // accent has to agree. Telephone numbers do not depend on folding, so "0101" finds the same
    // entry as before.
    const SearchCase cases[] = {
        {kAll, "Ozturk", {}},
        {kAll, "lefevre", {lefevre}}, // her mail address holds it
        {kAll, "Lef\xC3\xA8vre", {lefevre}},
        {kAll, "LEF\xC3\x88VRE", {lefevre}},
        {kAll, "Hart, Olivia", {"Olivia Hart"}},
        {kAll, "art", {}},
        {kAll, "0101", {bergstrom}},
        {"surname", "Bergstrom", {}},
        {"surname", "Bergstr\xC3\xB6m", {bergstrom}},
    };
    const Config config = worldConfig(false);
    for (const SearchCase& c : cases) {
        EXPECT_EQ(found(c.option, c.text, config), c.expected) << c.option << ": " << c.text;
    }
}

// The classic page types fold letters and read numbers alike.
TEST(TextSearch, ClassicPagesFoldToo)
{
    // worldConfig has already set a page type, so this test relies on a later setting of the same
    // name replacing the earlier one.
    Config config = worldConfig(true);
    config.setting("PageType:HtmlExtra");
    // The extra parentheses are needed because braces do not shield a comma from the preprocessor,
    // which would split the list into two macro arguments.
    EXPECT_EQ(found("surname", "BURG", config), (Keys{burger, "Karl Burg"}));
    EXPECT_EQ(found("phone", "503 555 0101", config), Keys{bergstrom});
    // With both features off, "BURG" no longer reaches Bürger, and the number with blanks finds
    // nobody, which shows that the two results above came from these settings.
    config.setting("SearchFolding:F").setting("PhoneAttributes:");
    EXPECT_EQ(found("surname", "BURG", config), Keys{"Karl Burg"});
    EXPECT_EQ(found("phone", "503 555 0101", config), Keys{});
}

TEST(TextSearch, FoldedMatchesAreMarked)
{
    const CgiResult folded = quorlex::test::search(kAll, "ozturk", worldConfig(true));
    EXPECT_IN_ORDER(folded.body(), {"<p class=\"summary\">1 entry matches &#8220;ozturk&#8221; in all fields.</p>",
                                    "<p class=\"notice\">Also showing \xC3\x96zt\xC3\xBCrk for &#8220;ozturk&#8221;, "
                                    "matched without regard to accents.</p>",
                                    "<table class=\"results\">"});
    // "berg" stands unaccented in both Berg and Bergström, so no letter had to be folded and no
    // notice may appear.
    const CgiResult plain = quorlex::test::search(kAll, "berg", worldConfig(true));
    EXPECT_TRUE(lacks(plain.body(), "Also showing"));
    // The quick search is the first option of every page's search box.
    EXPECT_IN_ORDER(plain.body(), {"<select id=\"search-option\" name=\"selectoption\"><option value=\"All fields\" "
                                   "selected>All fields</option><option value=\"name\">name</option>"});
}

// The filter for the directory, without a directory: the words' bound, the
// escaping of filter specials, the wildcards of folded letters and digits.
TEST(TextSearch, FiltersAreEscapedAndBounded)
{
    DomainSettings settings;
    const std::vector<std::string> attributes = {"cn", "telephoneNumber"};
    // The text has eleven words. Each word that is kept adds one cn condition, so counting "(cn="
    // counts the words, and the cut shows only while kMaxWords is below eleven.
    const TextSearch many(settings, attributes, "a b c d e f g h i j k");
    EXPECT_EQ(occurrences(many.filter(), "(cn="), TextSearch::kMaxWords);
    EXPECT_EQ(searchWords("a b c d e f g h i j k").size(), TextSearch::kMaxWords);

    // The literal is the five characters (x)\* after C++ unescaping. The parentheses and the
    // backslash become \28, \29 and \5c, while the typed star stays a wildcard instead of turning
    // into \2a.
    const TextSearch specials(settings, attributes, "(x)\\*");
    EXPECT_EQ(specials.filter(), "(|(cn=*\\28x\\29\\5c*)(telephoneNumber=*\\28x\\29\\5c*))");
}

} // namespace
} // namespace quorlex::test
