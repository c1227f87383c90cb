// The filter of a search form as a table: the five shapes of the filter
// settings around the term, the trimming and escaping of the searched text
// and the wildcard rules.

#include <string>

#include <gtest/gtest.h>

#include "search/SearchFilter.h"

namespace {

FieldDefinition field(const char* attribute, bool leading, bool trailing)
{
    // Only the attribute and the two wildcard flags are set; the other members keep their
    // defaults.
    FieldDefinition f;
    f.attribute = attribute;
    f.leadingWildcard = leading;
    f.trailingWildcard = trailing;
    return f;
}

struct FilterCase {
    const char* name;
    // The initialisers in the table read in the order AddFilter, FilterPrefix, FilterSuffix.
    FilterSettings settings;
    bool leading;
    bool trailing;
    const char* text;
    const char* filter;
};

TEST(SearchFilter, ShapesEscapingAndWildcards)
{
    // All three settings are empty, so the term stands alone, without brackets around it.
    const FilterSettings none{};
    // The text is trimmed of blanks, runs of stars shrink to one, and a field's wildcard is added
    // only where no star stands yet: "**Be***rg**" with both flags gives *Be*rg*. Text that is
    // blank after trimming gets no wildcard, hence "cn=". Brackets and backslashes in the text
    // become \28, \29 and \5c, while the settings go in unchanged: a "(" stays a bracket in a
    // prefix but turns into \28 in the text.
    const FilterCase cases[] = {
        {"plain term", none, false, false, "Smith", "cn=Smith"},
        {"both wildcards", none, true, true, "Smith", "cn=*Smith*"},
        {"leading wildcard", none, true, false, "Smith", "cn=*Smith"},
        {"trailing wildcard", none, false, true, "Smith", "cn=Smith*"},
        {"blanks trimmed", none, false, false, "  Smith   ", "cn=Smith"},
        {"blanks trimmed inside wildcards", none, true, true, " Smith ", "cn=*Smith*"},
        {"inner blank kept", none, false, false, " John  Smith ", "cn=John  Smith"},
        {"tab is not a blank", none, false, false, "\tSmith", "cn=\tSmith"},
        {"star alone", none, true, true, "*", "cn=*"},
        {"star alone after trimming", none, false, false, "  *  ", "cn=*"},
        {"blanks only", none, true, true, "   ", "cn="},
        {"typed star stays a wildcard", none, false, false, "Sm*th", "cn=Sm*th"},
        {"typed star beside the trailing wildcard", none, false, true, "Star*", "cn=Star*"},
        {"typed star beside the leading wildcard", none, true, false, "*Star", "cn=*Star"},
        {"typed stars beside both wildcards", none, true, true, "*berg*", "cn=*berg*"},
        {"typed stars without the field's wildcards", none, false, false, "*berg*", "cn=*berg*"},
        {"a typed star where the field adds none", none, true, false, "Berg*", "cn=*Berg*"},
        {"runs of stars become one", none, true, true, "**Be***rg**", "cn=*Be*rg*"},
        {"a run of stars alone", none, false, true, " ** ", "cn=*"},
        {"injection", none, false, false, "a)(uid=*", "cn=a\\29\\28uid=*"},
        {"backslash", none, false, false, "a\\b", "cn=a\\5cb"},
        {"AddFilter", {"objectclass=person", "", ""}, false, false, "Smith", "(&(objectclass=person)(cn=Smith))"},
        {"AddFilter wins over prefix and suffix", {"objectclass=person", "sn=x", "ou=Sales"}, false, false, "Smith",
         "(&(objectclass=person)(cn=Smith))"},
        {"FilterPrefix", {"", "objectclass=person", ""}, false, false, "Smith", "(&(objectclass=person)(cn=Smith))"},
        {"FilterSuffix", {"", "", "ou=Sales"}, false, false, "Smith", "(&(cn=Smith)(ou=Sales))"},
        {"FilterPrefix and FilterSuffix", {"", "objectclass=person", "ou=Sales"}, false, false, "Smith",
         "(&(&(objectclass=person)(cn=Smith))(ou=Sales))"},
        {"settings go in as they are", {"", "|(a=1)(b=2", ""}, true, false, "x(", "(&(|(a=1)(b=2)(cn=*x\\28))"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldDefinition cn = field("cn", c.leading, c.trailing);
        EXPECT_EQ(buildSearchFilter(c.settings, &cn, c.text), c.filter);
    }
}

TEST(SearchFilter, NulByteInTheTextIsEscaped)
{
    const FieldDefinition cn = field("cn", false, false);
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "a". Unescaped, the byte would also cut the filter short wherever it is handled as
    // a C string.
    EXPECT_EQ(buildSearchFilter({}, &cn, std::string("a\0b", 3)), "cn=a\\00b");
}

// A null field gives an empty term and the searched text is dropped. The settings still write
// their brackets: the prefix gives (&(p=1)()), and the suffix wraps that into (&(&(p=1)())(s=2)).
TEST(SearchFilter, NoFieldLeavesTheSettingsAroundAnEmptyComponent)
{
    EXPECT_EQ(buildSearchFilter({}, nullptr, "Smith"), "");
    EXPECT_EQ(buildSearchFilter({"objectclass=person", "", ""}, nullptr, "Smith"), "(&(objectclass=person)())");
    EXPECT_EQ(buildSearchFilter({"", "", "ou=Sales"}, nullptr, "Smith"), "(&()(ou=Sales))");
    EXPECT_EQ(buildSearchFilter({"", "p=1", "s=2"}, nullptr, "Smith"), "(&(&(p=1)())(s=2))");
}

} // namespace
