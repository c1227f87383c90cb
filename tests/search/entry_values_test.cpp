// The values an entry keeps, without a directory: each field's values in
// directory order, also where an answer names one attribute twice, and a
// copy's fields that read the copy's own values.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "search/EntryValues.h"

namespace {

using Texts = std::vector<std::string_view>;

// The views in the result point into the entry's stored bytes, so the entry must outlive them.
Texts texts(const FieldValue& field)
{
    Texts out;
    for (const StoredValue& value : field.values) {
        out.push_back(value.bytes);
    }
    return out;
}

CollectedEntry entryWith(const KeptValues& kept, std::size_t fields)
{
    // The kept list names fields by index and does not say how many there are, so the slots are
    // sized first. A field that gets no value then still reads as an empty list.
    CollectedEntry entry;
    entry.values.resize(fields);
    entry.keep(kept);
    return entry;
}

TEST(KeptValues, EachFieldHoldsItsValuesInDirectoryOrder)
{
    const std::string a = "a", b = "b", c = "c", d = "d";
    // Each kept item is a field index with its value: 2:a, 2:b, 0:c must give field 0 "c", field 1
    // nothing and field 2 "a", "b".
    const struct {
        const char* what;
        KeptValues kept;
        std::vector<Texts> fields;
    } cases[] = {
        {"one run each", {{2, {a}}, {2, {b}}, {0, {c}}}, {{c}, {}, {a, b}}},
        {"an attribute named twice", {{1, {a}}, {0, {b}}, {1, {c}}, {0, {d}}}, {{b, d}, {a, c}, {}}},
        {"nothing", {}, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CollectedEntry entry = entryWith(c.kept, 3);
        for (std::size_t n = 0; n < c.fields.size(); ++n) {
            EXPECT_EQ(texts(entry.at(static_cast<int>(n))), c.fields[n]) << "field " << n;
        }
    }
}

TEST(KeptValues, ACopyReadsItsOwnValues)
{
    const std::string a = "a", b = "b";
    CollectedEntry original = entryWith({{1, {a, true}}, {1, {b}}}, 2);
    const CollectedEntry copy = original;
    CollectedEntry assigned;
    assigned = original;
    // Changing the original after both copies are made shows whether they still read its storage:
    // field 1 would lose "a" and "b", or field 0 would show "b".
    original.keep({{0, {b}}});
    for (const CollectedEntry* entry : {&copy, static_cast<const CollectedEntry*>(&assigned)}) {
        EXPECT_EQ(texts(entry->at(1)), (Texts{a, b}));
        EXPECT_TRUE(entry->at(1).values.front().plain);
        EXPECT_TRUE(entry->at(0).values.empty());
    }
}

} // namespace
