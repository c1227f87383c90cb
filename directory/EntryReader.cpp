#include "directory/EntryReader.h"

#include <strings.h>

#include <cstddef>

namespace directory {

namespace {

constexpr unsigned char kTagNumberFollows = BerElements::kTagNumberFollows;
constexpr unsigned char kMoreTagBytes = BerElements::kMoreTagBytes;
constexpr unsigned char kLongLength = BerElements::kLongLength;

// The size of the element's tag and length at the start of bytes, with
// the contents' length; 0 where they are broken or the contents would
// run past the end. An indefinite length, which LDAP never uses, counts
// as broken, as in the client library.
std::size_t headerSize(std::string_view bytes, std::size_t& length)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t size = bytes.size();
    std::size_t at = 1;
    if (size == 0) {
        return 0;
    }
    if ((byte(0) & kTagNumberFollows) == kTagNumberFollows) {
        do {
            if (at >= size || at > sizeof(ber_tag_t)) {
                return 0;
            }
        } while ((byte(at++) & kMoreTagBytes) != 0);
    }
    if (at >= size) {
        return 0;
    }
    const unsigned char first = byte(at++);
    length = first;
    if ((first & kLongLength) != 0) {
        const std::size_t count = first & ~kLongLength;
        if (count == 0 || count > sizeof(ber_len_t) || count > size - at) {
            return 0;
        }
        length = 0;
        for (std::size_t n = 0; n < count; ++n) {
            length = (length << 8) | byte(at++);
        }
    }
    return length <= size - at ? at : 0;
}

} // namespace

bool sameAttributeName(std::string_view left, std::string_view right)
{
    return left.size() == right.size() && strncasecmp(left.data(), right.data(), left.size()) == 0;
}

bool BerElements::nextInGeneral(std::string_view& contents)
{
    std::size_t length = 0;
    const std::size_t header = headerSize(rest, length);
    if (header == 0) {
        rest = std::string_view();
        return false;
    }
    contents = rest.substr(header, length);
    rest.remove_prefix(header + length);
    return true;
}

EntryView::EntryView(LDAP* session, LDAPMessage* message)
{
    if (ldap_msgtype(message) != LDAP_RES_SEARCH_ENTRY) {
        return;
    }
    BerElement* raw = nullptr;
    berval dn{0, nullptr};
    const int read = ldap_get_dn_ber(session, message, &raw, &dn);
    // The cursor's buffer is the message's: the views outlive the cursor.
    const AttributeCursor cursor(raw);
    if (read != LDAP_SUCCESS) {
        return;
    }
    entry = true;
    dnBytes = std::string_view(dn.bv_val, dn.bv_len);
    // The cursor stands at the first attribute, its end at the list's end:
    // the first attribute's whole encoding gives where the list starts.
    ber_len_t remaining = 0;
    berval first{0, nullptr};
    if (ber_get_option(cursor.get(), LBER_OPT_BER_REMAINING_BYTES, &remaining) == LBER_OPT_SUCCESS &&
        remaining > 0 && ber_skip_raw(cursor.get(), &first) != LBER_DEFAULT) {
        attributes = std::string_view(first.bv_val, remaining);
    }
}

bool EntryReader::next(EntryAttribute& attribute)
{
    std::string_view contents;
    if (!attributes.next(contents)) {
        return false;
    }
    // An attribute: its name, then the set of its values.
    BerElements parts(contents);
    std::string_view name;
    std::string_view values;
    if (!parts.next(name) || !parts.next(values)) {
        attributes = BerElements();
        return false;
    }
    attribute.name = name;
    attribute.values = BerElements(values);
    return true;
}

} // namespace directory
