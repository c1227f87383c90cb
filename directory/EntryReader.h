// The attributes of one entry of a search response, read where they stand
// in the message: the DN, each attribute's name and its values are views
// into the message's buffer, walked without a copy or an allocation per
// attribute. The message must outlive the reader and what it hands out.
#pragma once

#include <cstddef>
#include <string_view>

#include "directory/Ldap.h"

namespace directory {

// The elements of one encoded sequence or set, in order; any bytes left
// that do not form a whole element end the walk.
class BerElements {
public:
    BerElements() = default;
    explicit BerElements(std::string_view encoded) : rest(encoded) {}

    // The contents of the next element; false at the end or where the
    // encoding is broken.
    bool next(std::string_view& contents)
    {
        // Most elements have a tag of one byte and a short length.
        if (rest.size() >= 2 && (static_cast<unsigned char>(rest[0]) & kTagNumberFollows) != kTagNumberFollows &&
            static_cast<unsigned char>(rest[1]) < kLongLength &&
            static_cast<unsigned char>(rest[1]) <= rest.size() - 2) {
            const std::size_t length = static_cast<unsigned char>(rest[1]);
            contents = rest.substr(2, length);
            rest.remove_prefix(2 + length);
            return true;
        }
        return nextInGeneral(contents);
    }

    static constexpr unsigned char kTagNumberFollows = 0x1F; // a tag number above 30, in the bytes after
    static constexpr unsigned char kMoreTagBytes = 0x80;
    static constexpr unsigned char kLongLength = 0x80; // the length's byte count follows in the low bits

private:
    bool nextInGeneral(std::string_view& contents);

    std::string_view rest;
};

struct EntryAttribute {
    std::string_view name;
    BerElements values; // each value's bytes, in the directory's order
};

// Whether two attribute names are the same: in any letter case.
bool sameAttributeName(std::string_view left, std::string_view right);

// Where the DN and the attribute list of one message stand in it; read
// once, walked as often as needed while the message lives.
class EntryView {
public:
    // Not an entry: the closing message, a reference, a broken entry.
    EntryView() = default;
    EntryView(LDAP* session, LDAPMessage* message);

    // Whether the message is an entry whose DN could be read.
    bool isEntry() const { return entry; }
    std::string_view dn() const { return dnBytes; }
    std::string_view attributeList() const { return attributes; }

private:
    bool entry = false;
    std::string_view dnBytes;
    std::string_view attributes;
};

// The attributes of an entry, one after the other.
class EntryReader {
public:
    explicit EntryReader(const EntryView& entry) : EntryReader(entry.attributeList()) {}
    // Over the encoded attribute list itself.
    explicit EntryReader(std::string_view attributeList) : attributes(attributeList) {}

    // The next attribute; false after the last one or at a broken one.
    bool next(EntryAttribute& attribute);

private:
    BerElements attributes;
};

} // namespace directory
