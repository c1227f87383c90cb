/*
 * Gathers the configured fields of one LDAP message into a CollectedEntry in a single walk over
 * its attributes. For each attribute, AttributeRoles says which field and address part it feeds.
 * Its values then go into a KeptValues list, and at the end CollectedEntry::keep copies that list
 * into the entry's own storage and points each field at its part. EntryCollector holds the roles
 * and the list across the entries of a search, while the free functions build them for one
 * message. The collected values are views into the message, so it must outlive the entry.
 */
#include "search/EntryValues.h"

#include "config/DomainSettings.h"
#include "directory/EntryReader.h"

#include <strings.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "text/Markup.h"
#include "text/PlainText.h"

namespace {

// What a value equal to IgnoreType does.
enum class IgnoreRule { DropEntry, SkipAttribute };

// The fields that pass the test, in position order.
template <typename Test> SelectedFields selectedFields(const DomainSettings& settings, Test selects)
{
    SelectedFields selected;
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        if (selects(settings.field(j))) {
            // The list holds addresses of definitions inside the settings, so the settings must
            // outlive it.
            selected.push_back(&settings.field(j));
        }
    }
    return selected;
}

bool isIgnored(const std::string& ignore, std::string_view value)
{
    // The equal-length test makes this a match of the whole value: "hidden" matches "HIDDEN" but
    // not "hidden entry". It also bounds the comparison, as a view into the message need not end
    // in a NUL byte. An empty setting matches nothing.
    return !ignore.empty() && ignore.size() == value.size() &&
           strncasecmp(ignore.c_str(), value.data(), value.size()) == 0;
}

// Forgets what the entry held and keeps its storage.
void clearEntry(CollectedEntry& entry, std::size_t fields)
{
    entry.dn.clear();
    entry.values.resize(fields);
    // Resizing leaves the elements already there as they were, so each is reset by hand. keep()
    // relies on finding every field without values.
    for (FieldValue& field : entry.values) {
        field = FieldValue();
    }
    entry.dropped = false;
    entry.address.clear();
    entry.photo.clear();
}

// Takes the values of one attribute, as they stand in the message; false
// when the entry is to be dropped.
bool collectAttribute(const DomainSettings& settings, const AttributeRole& role, directory::BerElements values,
                      IgnoreRule ignoreRule, CollectedEntry& entry, KeptValues& kept)
{
    const std::string& ignore = settings.getIgnoreType();
    FieldValue* field = role.position >= 0 ? &entry.values[static_cast<std::size_t>(role.position)] : nullptr;
    // An attribute that no field or address part takes counts only for
    // the IgnoreType value.
    const bool taken = field != nullptr || role.addressPart >= 0;
    std::string_view value;
    while (values.next(value)) {
        // Tested before the check for taken attributes, so that an attribute no field uses can
        // still drop the entry. Under SkipAttribute the values before the match stay: of "a", the
        // ignored value and "b", only "a" is kept.
        if (isIgnored(ignore, value)) {
            return ignoreRule != IgnoreRule::DropEntry;
        }
        if (!taken) {
            continue;
        }
        const bool plain = isPrintableValue(value.data(), value.size()) == 0;
        if (field != nullptr) {
            // The last value wins here, while displayable stays true once one value was plain.
            // After a text value and then a binary one, value holds the binary bytes and
            // displayable is still true.
            field->value = value;
            field->displayable = field->displayable || plain;
            field->isMail = field->isMail || role.fromMail;
            kept.push_back({role.position, {value, plain}});
        }
        if (role.addressPart >= 0 && plain) {
            // The address takes a value as text, up to a NUL byte in it.
            entry.address.feedPart(role.addressPart, value.substr(0, strnlen(value.data(), value.size())));
        }
    }
    return true;
}

// One walk over the entry's attributes: names and values are read where
// they stand in the message, each attribute once, without copies. The
// values of fields pass through kept, with their fields' positions.
void collect(const DomainSettings& settings, const directory::EntryView& view, IgnoreRule ignoreRule,
             AttributeRoles& roles, KeptValues& kept, CollectedEntry& entry)
{
    clearEntry(entry, static_cast<std::size_t>(settings.getFieldCount()));
    kept.clear();
    if (view.isEntry()) {
        entry.dn.assign(view.dn());
        directory::EntryReader reader(view);
        directory::EntryAttribute attribute;
        // The ordinal counts every attribute, taken or not, because the roles are remembered by
        // place in the entry.
        for (std::size_t ordinal = 0; reader.next(attribute); ++ordinal) {
            if (!collectAttribute(settings, roles.of(ordinal, attribute.name), attribute.values, ignoreRule, entry,
                                  kept)) {
                entry.dropped = true;
                break;
            }
        }
    }
    // Runs for dropped entries and for messages that are no entry too, so that a reused entry's
    // list never keeps values of the one before.
    entry.keep(kept);
}

// The first value of the attribute that is a JPEG file; empty when there
// is none or no attribute is named.
std::string jpegValue(LDAP* session, LDAPMessage* message, const std::string& attribute)
{
    if (attribute.empty()) {
        return std::string();
    }
    const ValueArray values(ldap_get_values_len(session, message, attribute.c_str()));
    for (berval** value = values.get(); value != nullptr && *value != nullptr; ++value) {
        // Built with the length, since image bytes may contain NUL. A value shorter than three
        // bytes simply compares unequal below.
        const std::string bytes((*value)->bv_val, (*value)->bv_len);
        if (bytes.compare(0, 3, "\xff\xd8\xff") == 0) { // the start of every JPEG file
            return bytes;
        }
    }
    return std::string();
}

} // namespace

bool collectsField(const FieldDefinition& field, RenderMode mode)
{
    if (field.position <= 3) {
        return true;
    }
    switch (mode) {
    case RenderMode::ResultRow: return field.inResultList;
    case RenderMode::FullInfo: return field.inInformation;
    case RenderMode::ModifyForm: return field.modifiable;
    case RenderMode::Vcard: return !field.vcardProperty.empty();
    }
    return false;
}

CollectedEntry::CollectedEntry(const CollectedEntry& other)
    : dn(other.dn), values(other.values), dropped(other.dropped), address(other.address), photo(other.photo),
      stored(other.stored)
{
    // The copied views still point into the other entry's list, so each is moved to the same
    // offset in this one: a view starting at element 3 there starts at element 3 here. Empty views
    // are skipped, as their pointer may be null and has no offset.
    for (FieldValue& field : values) {
        if (!field.values.empty()) {
            field.values.first = stored.data() + (field.values.first - other.stored.data());
        }
    }
}

CollectedEntry& CollectedEntry::operator=(const CollectedEntry& other)
{
    // The copy constructor sets the views right in a temporary, and moving that hands over its
    // buffer, so the views stay valid.
    if (this != &other) {
        *this = CollectedEntry(other);
    }
    return *this;
}

void CollectedEntry::keep(const KeptValues& kept)
{
    // The list gets its full size before any pointer into it is taken, since growing it later
    // could move it.
    stored.resize(kept.size());
    for (std::size_t n = 0; n < kept.size(); ++n) {
        stored[n] = kept[n].second;
    }
    // Each attribute comes once, so each field's values come in one run.
    for (std::size_t start = 0, end = 0; start < kept.size(); start = end) {
        // Positions 0, 0, 2 give field 0 the elements 0 and 1, and field 2 the element 2.
        const int position = kept[start].first;
        while (end < kept.size() && kept[end].first == position) {
            ++end;
        }
        StoredValues& part = values[static_cast<std::size_t>(position)].values;
        // A field that already has its part is met a second time, as in positions 1, 2, 1. One
        // view cannot span both runs, so the whole list is laid out anew.
        if (!part.empty()) {
            keepFieldByField(kept);
            return;
        }
        part.first = stored.data() + start;
        part.count = end - start;
    }
}

void CollectedEntry::keepFieldByField(const KeptValues& kept)
{
    // Reads from kept and overwrites stored, which already has the right size. With three fields,
    // 1:a, 2:b, 1:c becomes a, c, b: field 0 gets nothing, field 1 two values from element 0,
    // field 2 one from element 2.
    std::size_t next = 0;
    for (std::size_t n = 0; n < values.size(); ++n) {
        const std::size_t first = next;
        for (const auto& [position, value] : kept) {
            if (static_cast<std::size_t>(position) == n) {
                stored[next++] = value;
            }
        }
        values[n].values.first = stored.data() + first;
        values[n].values.count = next - first;
    }
}

std::vector<std::string_view> FieldValue::shownValues() const
{
    std::vector<std::string_view> shown;
    for (const StoredValue& stored : values) {
        if (stored.plain) {
            shown.push_back(stored.bytes);
        }
    }
    return shown;
}

AttributeRoles::AttributeRoles(const DomainSettings& settings, SelectedFields selected, bool markMail, bool feedMap)
    : settings(settings), selected(std::move(selected)), markMail(markMail), feedMap(feedMap)
{
}

AttributeRole AttributeRoles::resolve(std::string_view name) const
{
    AttributeRole role;
    // The first match ends the search, so an attribute named by two selected fields fills the one
    // listed first.
    for (const FieldDefinition* field : selected) {
        if (directory::sameAttributeName(field->attribute, name)) {
            role.position = field->position;
            break;
        }
    }
    role.fromMail = markMail && directory::sameAttributeName(name, "mail");
    role.addressPart = feedMap ? PostalAddress::partOf(settings.map(), name) : -1;
    return role;
}

const AttributeRole& AttributeRoles::of(std::size_t ordinal, std::string_view name)
{
    // When an entry lacks an attribute, the later ones move up a place, miss the remembered name
    // and are resolved again, replacing what stood there. The returned reference holds only until
    // the next call, which may grow or overwrite the list.
    if (ordinal >= byOrdinal.size()) {
        byOrdinal.resize(ordinal + 1);
    } else if (byOrdinal[ordinal].first == name) {
        return byOrdinal[ordinal].second;
    }
    byOrdinal[ordinal] = {std::string(name), resolve(name)};
    return byOrdinal[ordinal].second;
}

namespace {

AttributeRoles resultRoles(const DomainSettings& settings, RenderMode mode)
{
    return AttributeRoles(settings,
                          selectedFields(settings, [mode](const FieldDefinition& f) { return collectsField(f, mode); }),
                          true, settings.getDisplayMapURL());
}

} // namespace

EntryCollector::EntryCollector(const DomainSettings& settings, RenderMode mode)
    : settings(settings), mode(mode), roles(resultRoles(settings, mode))
{
}

void EntryCollector::collect(LDAP* session, LDAPMessage* message, const directory::EntryView& view,
                             CollectedEntry& entry)
{
    ::collect(settings, view, IgnoreRule::DropEntry, roles, kept, entry);
    // The photo takes a second lookup in the message, made only once the entry is known not to be
    // dropped. In the other modes it stays empty, as clearEntry left it.
    if (mode == RenderMode::Vcard && !entry.dropped) {
        entry.photo = jpegValue(session, message, settings.getVcardPhoto());
    } else if (mode == RenderMode::FullInfo && !entry.dropped) {
        entry.photo = jpegValue(session, message, settings.getPhotoAttribute());
    }
}

CollectedEntry EntryCollector::collect(LDAP* session, LDAPMessage* message)
{
    CollectedEntry entry;
    collect(session, message, directory::EntryView(session, message), entry);
    return entry;
}

CollectedEntry collectEntry(const DomainSettings& settings, LDAP* session, LDAPMessage* message, RenderMode mode)
{
    // The roles are worked out for this one message and then discarded; for many entries, one
    // EntryCollector saves that work.
    return EntryCollector(settings, mode).collect(session, message);
}

CollectedEntry collectTriggerData(const DomainSettings& settings, LDAP* session, LDAPMessage* message)
{
    // Neither mail marking nor the map address is wanted here, and no photo is read. With
    // SkipAttribute the entry never comes back dropped.
    AttributeRoles roles(settings, selectedFields(settings, [](const FieldDefinition& f) { return f.triggerData; }),
                         false, false);
    KeptValues kept;
    CollectedEntry entry;
    ::collect(settings, directory::EntryView(session, message), IgnoreRule::SkipAttribute, roles, kept, entry);
    return entry;
}
