#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/Collation.h"

namespace {

std::vector<std::string> sorted(const std::string& language, std::vector<std::string> names)
{
    const Collation collation(language);
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return collation.less(a, b); });
    return names;
}

struct OrderCase {
    const char* language;
    std::vector<std::string> input;
    std::vector<std::string> expected;
};

TEST(Collation, OrdersNamesAsTheLanguageDoes)
{
    const OrderCase cases[] = {
        // Swedish puts Å, Ä and Ö after Z; English among the A and O names.
        {"sv", {"Öberg", "Åkesson", "Zetterlund", "Ärlig", "Andersson"},
         {"Andersson", "Zetterlund", "Åkesson", "Ärlig", "Öberg"}},
        {"en", {"Öberg", "Åkesson", "Zetterlund", "Andersson"}, {"Åkesson", "Andersson", "Öberg", "Zetterlund"}},
        // Spanish has Ñ as a letter of its own after N.
        {"es", {"Ortega", "Ñúñez", "Nuñez", "Nadal"}, {"Nadal", "Nuñez", "Ñúñez", "Ortega"}},
        // Letter case of the tag, regions and unknown tags.
        {"SV", {"Åkesson", "Zetterlund"}, {"Zetterlund", "Åkesson"}},
        {"sv_SE", {"Åkesson", "Zetterlund"}, {"Zetterlund", "Åkesson"}},
        {"", {"berg", "Åkesson", "Berg"}, {"Åkesson", "berg", "Berg"}},
        {"not a tag!", {"b", "A", "a"}, {"a", "A", "b"}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(sorted(c.language, c.input), c.expected) << "language " << c.language;
    }
}

TEST(Collation, BytesThatAreNotUtf8StillOrder)
{
    const Collation collation("en");
    EXPECT_TRUE(collation.less("a", std::string("\xe9", 1)) || collation.less(std::string("\xe9", 1), "a"));
    EXPECT_FALSE(collation.less("same", "same"));
    EXPECT_TRUE(collation.less("", "a"));
}

} // namespace

namespace {

// Texts of printable ASCII: every one of up to two characters, and every
// three-letter one over the letters that tailorings join or move ("aa",
// "ch", "dz", "lj", "ij", "th", dotless i, v and w) in both cases, with
// spaces, hyphens, apostrophes and digits between.
std::vector<std::string> plainTexts()
{
    std::vector<std::string> texts{""};
    for (char a = ' '; a <= '~'; ++a) {
        texts.emplace_back(1, a);
        for (char b = ' '; b <= '~'; ++b) {
            texts.push_back(std::string{a, b});
        }
    }
    const std::string letters = "aAcCdDghHiIjlLnNstTvVwyYz 0-'.";
    for (char a : letters) {
        for (char b : letters) {
            for (char c : letters) {
                texts.push_back(std::string{a, b, c});
            }
        }
    }
    for (const char* name : {"Aaron", "Aalto", "Chavez", "Czerny", "Llorente", "Lopez", "Ijsselmeer", "Isik",
                             "Vik", "Wik", "van Dam", "Van Dam", "O'Brien", "Obrien", "Smith-Jones", "Smith Jones"}) {
        texts.emplace_back(name);
    }
    return texts;
}

// The plain order must be the collation's own: sorted by the collation's
// keys, the texts' plain keys never descend, and two texts tie in one
// order exactly where they tie in the other.
void expectPlainOrderIsCollation(const std::string& language, const std::vector<std::string>& texts)
{
    const Collation collation(language);
    std::vector<std::pair<std::string, std::string>> keyed; // collation key, plain key
    for (const std::string& text : texts) {
        keyed.emplace_back(collation.sortKey(text), plain_order::sortKey(text));
    }
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keyed[a].first < keyed[b].first; });
    int faults = 0;
    for (std::size_t i = 1; i < order.size() && faults < 5; ++i) {
        const auto& before = keyed[order[i - 1]];
        const auto& after = keyed[order[i]];
        const bool fault = before.second > after.second || (before.first == after.first) != (before.second == after.second);
        if (fault) {
            ADD_FAILURE() << "language \"" << language << "\": \"" << texts[order[i - 1]] << "\" and \""
                          << texts[order[i]] << "\" order differently";
            ++faults;
        }
    }
}

TEST(PlainOrder, IsTheCollationOfEveryCoveredLanguage)
{
    const std::vector<std::string> texts = plainTexts();
    std::size_t count = 0;
    const std::string_view* languages = plain_order::coveredLanguages(count);
    std::vector<std::string> tags{""};
    for (std::size_t i = 0; i < count; ++i) {
        tags.emplace_back(languages[i]);
    }
    for (const char* regional : {"EN", "en-US", "en_GB", "de-AT", "de-CH", "fr-CA", "es-MX", "pt-BR", "sv-FI", "es-419"}) {
        tags.emplace_back(regional);
    }
    for (const std::string& tag : tags) {
        ASSERT_TRUE(plain_order::covers(tag)) << tag;
        expectPlainOrderIsCollation(tag, texts);
    }
}

TEST(PlainOrder, LeavesOutWhatMayOrderOtherwise)
{
    for (const char* tag : {"da", "nb", "cs", "hu", "tr", "lt", "cy", "en-u-kf-upper", "es-u-co-trad",
                            "sr-Latn", "en-US-posix", "x", "not a tag!", "de-phonebk"}) {
        EXPECT_FALSE(plain_order::covers(tag)) << tag;
    }
    EXPECT_TRUE(plain_order::isPlain("O'Brien-Smith 2"));
    EXPECT_TRUE(plain_order::isPlain(""));
    for (const char* text : {"Öberg", "tab\there", "line\n", "del\x7f"}) {
        EXPECT_FALSE(plain_order::isPlain(text)) << text;
    }
}

} // namespace
