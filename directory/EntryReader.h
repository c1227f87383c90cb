// The attributes of one entry of a search response, read where they stand
// in the message: the DN, each attribute's name and its values are views
// into the message's buffer, walked without a copy or an allocation per
// attribute. The message must outlive the reader and what it hands out.
#pragma once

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
    bool next(std::string_view& contents);

private:
    std::string_view rest;
};

struct EntryAttribute {
    std::string_view name;
    BerElements values; // each value's bytes, in the directory's order
};

// Whether two attribute names are the same: in any letter case.
bool sameAttributeName(std::string_view left, std::string_view right);

class EntryReader {
public:
    // Reads nothing but the closing message and references: an entry
    // alone has a DN and attributes.
    EntryReader(LDAP* session, LDAPMessage* message);

    // Whether the message is an entry whose DN could be read.
    bool isEntry() const { return cursor != nullptr; }
    std::string_view dn() const { return dnBytes; }
    // The next attribute; false after the last one or at a broken one.
    bool next(EntryAttribute& attribute);

private:
    AttributeCursor cursor;
    std::string_view dnBytes;
    BerElements attributes;
};

} // namespace directory
