// The reader of encoded elements that walks an entry's attributes where
// they stand in a search response: the forms of tag and length a server
// may send, and encodings broken or cut short, which end the walk without
// reading past the bytes given.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "directory/EntryReader.h"

namespace {

using Contents = std::vector<std::string>;

Contents walk(const std::string& encoded)
{
    directory::BerElements elements(encoded);
    Contents read;
    std::string_view contents;
    while (elements.next(contents)) {
        read.emplace_back(contents);
    }
    return read;
}

TEST(BerElements, ReadsEachFormAndStopsAtABrokenOne)
{
    const std::string long200(200, 'x');
    const struct {
        const char* what;
        std::string encoded;
        Contents read;
    } cases[] = {
        {"short lengths", std::string("\x04\x02" "ab\x04\x00\x04\x01" "c", 9), {"ab", "", "c"}},
        {"a long length", "\x04\x81\xC8" + long200, {long200}},
        {"a long length of two bytes", std::string("\x04\x82\x00\x03" "abc", 7), {"abc"}},
        {"a tag number in a byte after", "\x5F\x21\x01" "z", {"z"}},
        {"a tag number in two bytes after", "\x5F\x81\x01\x01" "z", {"z"}},
        {"an indefinite length", std::string("\x04\x80" "ab\x00\x00", 6), {}},
        {"contents cut short", "\x04\x01" "a\x04\x05" "abc", {"a"}},
        {"a long length cut short", "\x04\x82\x01", {}},
        {"a tag cut short", "\x5F\x81", {}},
        {"a tag alone", "\x04", {}},
        {"a length beyond the end", "\x04\x84\x7F\xFF\xFF\xFF" "ab", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walk(c.encoded), c.read);
    }
}

// An attribute is its name, then the set of its values; one without the
// set ends the walk.
TEST(EntryReader, AttributesAreNamesWithTheirValues)
{
    const std::string mail = std::string("\x30\x11\x04\x04" "mail\x31\x09\x04\x01" "a\x04\x00\x04\x02" "bc", 19);
    const std::string cn = std::string("\x30\x08\x04\x02" "cn\x31\x02\x04\x00", 10);
    const std::string broken = std::string("\x30\x04\x04\x02" "sn", 6);
    const struct {
        const char* what;
        std::string list;
        std::vector<std::pair<std::string, Contents>> attributes;
    } cases[] = {
        {"two attributes", mail + cn, {{"mail", {"a", "", "bc"}}, {"cn", {""}}}},
        {"one without values", cn + broken + mail, {{"cn", {""}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        directory::EntryReader reader(c.list);
        std::vector<std::pair<std::string, Contents>> read;
        directory::EntryAttribute attribute;
        while (reader.next(attribute)) {
            Contents values;
            std::string_view value;
            while (attribute.values.next(value)) {
                values.emplace_back(value);
            }
            read.emplace_back(std::string(attribute.name), values);
        }
        EXPECT_EQ(read, c.attributes);
    }
}

} // namespace
