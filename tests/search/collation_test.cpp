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
