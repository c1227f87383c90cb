#include "search/EntryValues.h"

#include "config/DomainSettings.h"

#include <strings.h>

#include <cstring>
#include <string_view>

#include "text/Markup.h"
#include "text/PlainText.h"

namespace {

enum class IgnoreRule { DropEntry, SkipAttribute };

struct CollectionRules {
    IgnoreRule ignore;
    bool feedMap;
    bool markMail;
};

bool sameName(std::string_view left, std::string_view right)
{
    return left.size() == right.size() && strncasecmp(left.data(), right.data(), left.size()) == 0;
}

// The fields that pass the test, in position order.
template <typename Test> SelectedFields selectedFields(const DomainSettings& settings, Test selects)
{
    SelectedFields selected;
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        if (selects(settings.field(j))) {
            selected.push_back(&settings.field(j));
        }
    }
    return selected;
}

// The first selected field whose attribute equals the name in any letter
// case; -1 when none does.
int positionFor(const SelectedFields& selected, std::string_view name)
{
    for (const FieldDefinition* field : selected) {
        if (sameName(field->attribute, name)) {
            return field->position;
        }
    }
    return -1;
}

bool isIgnored(const DomainSettings& settings, const berval& value)
{
    const std::string& ignore = settings.getIgnoreType();
    return !ignore.empty() && value.bv_val != nullptr && ignore.size() == value.bv_len &&
           strncasecmp(ignore.c_str(), value.bv_val, value.bv_len) == 0;
}

// Takes the values of one attribute, as they stand in the message; false
// when the entry is to be dropped.
bool collectAttribute(const DomainSettings& settings, std::string_view name, const berval* values,
                      const CollectionRules& rules, const SelectedFields& selected, CollectedEntry& entry)
{
    if (values == nullptr) {
        return true;
    }
    const int position = positionFor(selected, name);
    const bool fromMail = rules.markMail && sameName(name, "mail");
    for (const berval* value = values; value->bv_val != nullptr; ++value) {
        if (isIgnored(settings, *value)) {
            return rules.ignore != IgnoreRule::DropEntry;
        }
        const bool plain = isPrintableValue(value->bv_val, value->bv_len) == 0;
        if (position >= 0) {
            FieldValue& field = entry.values[position];
            field.value = std::string_view(value->bv_val, value->bv_len);
            field.displayable = field.displayable || plain;
            field.isMail = field.isMail || fromMail;
            field.values.push_back({field.value, plain});
        }
        if (rules.feedMap && plain) {
            // The address takes a value as text, up to a NUL byte in it.
            entry.address.feed(settings.map(), name,
                               std::string_view(value->bv_val, strnlen(value->bv_val, value->bv_len)));
        }
    }
    return true;
}

// One walk over the entry's attributes: names and values are read where
// they stand in the message, each attribute once, without copies.
CollectedEntry collect(const DomainSettings& settings, LDAP* session, LDAPMessage* message, const CollectionRules& rules,
                       const SelectedFields& selected)
{
    CollectedEntry entry;
    entry.values.resize(static_cast<std::size_t>(settings.getFieldCount()));
    if (ldap_msgtype(message) != LDAP_RES_SEARCH_ENTRY) {
        return entry;
    }
    BerElement* rawCursor = nullptr;
    berval dn{0, nullptr};
    const int read = ldap_get_dn_ber(session, message, &rawCursor, &dn);
    const AttributeCursor cursor(rawCursor);
    if (read != LDAP_SUCCESS) {
        return entry;
    }
    entry.dn.assign(dn.bv_val, dn.bv_len);
    berval name{0, nullptr};
    berval* values = nullptr;
    while (ldap_get_attribute_ber(session, message, cursor.get(), &name, &values) == LDAP_SUCCESS &&
           name.bv_val != nullptr) {
        const InPlaceValues owner(values);
        if (!collectAttribute(settings, std::string_view(name.bv_val, name.bv_len), values, rules, selected, entry)) {
            entry.dropped = true;
            break;
        }
    }
    return entry;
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

const FieldValue& CollectedEntry::at(int position) const
{
    static const FieldValue empty;
    if (position < 0 || position >= static_cast<int>(values.size())) {
        return empty;
    }
    return values[static_cast<std::size_t>(position)];
}

EntryCollector::EntryCollector(const DomainSettings& settings, RenderMode mode)
    : settings(settings), mode(mode),
      selected(selectedFields(settings, [mode](const FieldDefinition& f) { return collectsField(f, mode); }))
{
}

CollectedEntry EntryCollector::collect(LDAP* session, LDAPMessage* message) const
{
    const CollectionRules rules{IgnoreRule::DropEntry, settings.getDisplayMapURL(), true};
    CollectedEntry entry = ::collect(settings, session, message, rules, selected);
    if (mode == RenderMode::Vcard && !entry.dropped) {
        entry.photo = jpegValue(session, message, settings.getVcardPhoto());
    } else if (mode == RenderMode::FullInfo && !entry.dropped) {
        entry.photo = jpegValue(session, message, settings.getPhotoAttribute());
    }
    return entry;
}

CollectedEntry collectEntry(const DomainSettings& settings, LDAP* session, LDAPMessage* message, RenderMode mode)
{
    return EntryCollector(settings, mode).collect(session, message);
}

CollectedEntry collectTriggerData(const DomainSettings& settings, LDAP* session, LDAPMessage* message)
{
    const CollectionRules rules{IgnoreRule::SkipAttribute, false, false};
    return collect(settings, session, message, rules,
                   selectedFields(settings, [](const FieldDefinition& f) { return f.triggerData; }));
}
