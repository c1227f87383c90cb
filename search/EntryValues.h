// The collection pass: one value per configured field, gathered from the
// attributes of one directory entry. Values are views into the search
// response they were read from, which must outlive the collected entry
// (Listing keeps it).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/PostalAddress.h"
#include "config/Records.h"
#include "search/RenderMode.h"
#include "directory/EntryReader.h"
#include "directory/Ldap.h"

class DomainSettings;

// One value of an attribute as the directory returned it.
struct StoredValue {
    std::string_view bytes; // any bytes, with their length, in the response
    bool plain = false; // passed the printable-text test
};

// Some of the values an entry keeps, in directory order: a view into the
// entry's own list.
class StoredValues {
public:
    const StoredValue* begin() const { return first; }
    const StoredValue* end() const { return first + count; }
    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }
    const StoredValue& front() const { return *first; }

private:
    friend struct CollectedEntry;
    const StoredValue* first = nullptr;
    std::size_t count = 0;
};

// The values kept for one field of one entry.
struct FieldValue {
    std::string_view value;   // the bytes of the last value kept, any bytes
    bool displayable = false; // a kept value passed the printable-text test
    bool isMail = false;      // the value came from the attribute "mail"
    StoredValues values;      // every value kept, in directory order

    // The values that can be shown as text, in directory order.
    std::vector<std::string_view> shownValues() const;
};

// The values a collection pass keeps, each with the position of its field.
using KeptValues = std::vector<std::pair<int, StoredValue>>;

// What the collection pass found for one message of a search response.
struct CollectedEntry {
    std::string dn;
    std::vector<FieldValue> values; // one per field, by position
    bool dropped = false;           // the entry holds the IgnoreType value
    PostalAddress address;          // fed while DisplayMapURL is on
    // The JPEG photo: a vCard's of VcardPhoto, an information page's of
    // PhotoAttribute, when the directive names the attribute.
    std::string photo;

    CollectedEntry() = default;
    // A copy's fields view the copy's own list of values.
    CollectedEntry(const CollectedEntry& other);
    CollectedEntry& operator=(const CollectedEntry& other);
    CollectedEntry(CollectedEntry&&) noexcept = default;
    CollectedEntry& operator=(CollectedEntry&&) noexcept = default;

    // The value at a position; a position the domain lacks reads empty.
    const FieldValue& at(int position) const
    {
        static const FieldValue empty;
        return position < 0 || position >= static_cast<int>(values.size()) ? empty
                                                                           : values[static_cast<std::size_t>(position)];
    }
    const FieldValue& key() const { return at(0); }

    // Keeps the values, each with the position of its field, in the
    // entry's one list, each field's together in directory order, and
    // gives each field its part of it.
    void keep(const KeptValues& kept);

private:
    // The same where a field's values come in several runs: the answer
    // named one attribute twice.
    void keepFieldByField(const KeptValues& kept);

    // Every field's values, field after field: one allocation for the
    // whole entry, kept when the entry is used again.
    std::vector<StoredValue> stored;
};

// Whether the collection pass of the mode takes the field's values:
// positions 0 to 3 always, the others by the mode's flag.
bool collectsField(const FieldDefinition& field, RenderMode mode);

// The fields a collection pass takes, in position order.
using SelectedFields = std::vector<const FieldDefinition*>;

// What one attribute name gives a collection pass: the field it fills
// (-1: none), whether it is the mail attribute, the postal address part
// it holds (-1: none).
struct AttributeRole {
    int position = -1;
    bool fromMail = false;
    int addressPart = -1;
};

// The roles of the attribute names of one collection pass. The entries of
// one answer name their attributes alike, in the same order, so the name
// the nth attribute had before is tried first, byte for byte.
class AttributeRoles {
public:
    AttributeRoles(const DomainSettings& settings, SelectedFields selected, bool markMail, bool feedMap);
    const AttributeRole& of(std::size_t ordinal, std::string_view name);

private:
    AttributeRole resolve(std::string_view name) const;

    const DomainSettings& settings;
    SelectedFields selected;
    bool markMail;
    bool feedMap;
    std::vector<std::pair<std::string, AttributeRole>> byOrdinal;
};

// Collects entry after entry of one search for the mode, with the fields
// chosen once.
class EntryCollector {
public:
    EntryCollector(const DomainSettings& settings, RenderMode mode);
    // As collectEntry.
    CollectedEntry collect(LDAP* session, LDAPMessage* message);
    // The same from the message's entry as read before, into an entry
    // whose storage is used again: what it held before is gone.
    void collect(LDAP* session, LDAPMessage* message, const directory::EntryView& view, CollectedEntry& entry);

private:
    const DomainSettings& settings;
    RenderMode mode;
    AttributeRoles roles;
    KeptValues kept; // used again for each entry
};

// Collects the fields selected for the mode, and positions 0 to 3 always.
// An entry holding the IgnoreType value comes back dropped. Feeds the map
// entry's postal address while DisplayMapURL is on, and the photo: the
// first JPEG value of the VcardPhoto attribute for a vCard, of the
// PhotoAttribute one for an information page.
CollectedEntry collectEntry(const DomainSettings& settings, LDAP* session, LDAPMessage* message, RenderMode mode);

// Collects the fields that carry the trigger-data flag, for the trigger
// data file. A value equal to IgnoreType skips the rest of its attribute.
CollectedEntry collectTriggerData(const DomainSettings& settings, LDAP* session, LDAPMessage* message);
