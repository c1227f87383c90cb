/*
 * Copies one LDAP message into a CollectedEntry that the output passes read by field position.
 * collectEntry and collectTriggerData differ only in the CollectionRules they hand to collect,
 * which walks the attributes and gives each to collectAttribute. The index of a value is that of
 * its field in the domain's settings, and nameHeading relies on it. A dropped entry is only partly
 * filled, so dropped has to be tested before the values are used.
 */
#include "cgi/Request.h"
#include "render/EntryValues.h"

#include <strings.h>

#include <functional>

#include "text/Markup.h"
#include "text/PlainText.h"

namespace {

enum class IgnoreRule { DropEntry, SkipAttribute };

struct CollectionRules {
    std::function<bool(const FieldDefinition&)> selected;
    IgnoreRule ignore;
    bool feedMap;
    bool markMail;
};

bool selectedForMode(const FieldDefinition& field, RenderMode mode)
{
    // Positions 0 to 3 are collected whatever their flags: headings start at position 1, and the
    // telephony links read 2 and 3.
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

// The first selected field with the name wins, letter case ignored. If fields 4 and 6 both name
// mail and only 6 is in the result list, a result row stores the values at 6.
int positionFor(const Request& request, const char* attributeName, const CollectionRules& rules)
{
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        const FieldDefinition& field = request.settings.field(j);
        if (rules.selected(field) && strcasecmp(field.attribute.c_str(), attributeName) == 0) {
            return j;
        }
    }
    return -1;
}

bool isIgnored(const Request& request, const berval& value)
{
    // The whole value has to match: "hidden" fits "Hidden" but not "hidden2", which has 7 bytes
    // instead of 6. Without the test for an empty setting, an empty value would count as ignored.
    const std::string& ignore = request.settings.getIgnoreType();
    return !ignore.empty() && value.bv_val != nullptr && ignore.size() == value.bv_len &&
           strncasecmp(ignore.c_str(), value.bv_val, value.bv_len) == 0;
}

// Takes the values of one attribute; false when the entry is to be dropped.
bool collectAttribute(const Request& request, LDAP* session, LDAPMessage* message, const char* name,
                      const CollectionRules& rules, CollectedEntry& entry)
{
    ValueArray values(ldap_get_values_len(session, message, name));
    if (!values) {
        return true;
    }
    const int position = positionFor(request, name, rules);
    // Runs even when position is -1, because an attribute without a selected field can still drop
    // the entry or feed the map address.
    for (berval** v = values.get(); *v != nullptr; ++v) {
        const berval& value = **v;
        if (isIgnored(request, value)) {
            if (rules.ignore == IgnoreRule::DropEntry) {
                return false;
            }
            return true;
        }
        const bool plain = value.bv_val != nullptr && isPrintableValue(value.bv_val, value.bv_len) == 0;
        if (position >= 0 && value.bv_val != nullptr) {
            // value is overwritten each time and ends as the last one, while values keeps them all
            // in the order received.
            FieldValue& field = entry.values[position];
            field.value.assign(value.bv_val, value.bv_len);
            field.displayable = field.displayable || plain;
            field.isMail = field.isMail || (rules.markMail && strcasecmp(name, "mail") == 0);
            ++field.valueCount;
            field.values.push_back({field.value, plain});
        }
        if (rules.feedMap && plain) {
            entry.address.feed(request.settings.map(), name, value.bv_val);
        }
    }
    return true;
}

CollectedEntry collect(const Request& request, LDAP* session, LDAPMessage* message, const CollectionRules& rules)
{
    CollectedEntry entry;
    entry.values.resize(static_cast<std::size_t>(request.settings.getFieldCount()));
    if (ldap_msgtype(message) != LDAP_RES_SEARCH_ENTRY) {
        return entry;
    }
    if (LdapText dn{ldap_get_dn(session, message)}) {
        entry.dn = dn.get();
    }
    BerElement* rawCursor = nullptr;
    LdapText name(ldap_first_attribute(session, message, &rawCursor));
    // Built only after ldap_first_attribute has set rawCursor; earlier it would take over a null
    // pointer.
    const AttributeCursor cursor(rawCursor);
    for (; name; name.reset(ldap_next_attribute(session, message, cursor.get()))) {
        if (!collectAttribute(request, session, message, name.get(), rules, entry)) {
            entry.dropped = true;
            break;
        }
    }
    return entry;
}

} // namespace

// The pointers refer into this field's own values, so they hold only while the field lives and its
// values stay unchanged.
std::vector<const std::string*> FieldValue::shownValues() const
{
    std::vector<const std::string*> shown;
    for (const StoredValue& stored : values) {
        if (stored.plain) {
            shown.push_back(&stored.bytes);
        }
    }
    return shown;
}

const FieldValue& CollectedEntry::at(int position) const
{
    // Static because a reference to it is returned; it lets callers ask for positions the domain
    // lacks.
    static const FieldValue empty;
    if (position < 0 || position >= static_cast<int>(values.size())) {
        return empty;
    }
    return values[static_cast<std::size_t>(position)];
}

CollectedEntry collectEntry(const Request& request, LDAP* session, LDAPMessage* message, RenderMode mode)
{
    const CollectionRules rules{[mode](const FieldDefinition& f) { return selectedForMode(f, mode); },
                                IgnoreRule::DropEntry, request.settings.getDisplayMapURL(), true};
    return collect(request, session, message, rules);
}

// Here an ignored value ends only its own attribute: values stored before it stay, and the other
// attributes are still read.
CollectedEntry collectTriggerData(const Request& request, LDAP* session, LDAPMessage* message)
{
    const CollectionRules rules{[](const FieldDefinition& f) { return f.triggerData; }, IgnoreRule::SkipAttribute,
                                false, false};
    return collect(request, session, message, rules);
}

std::string nameHeading(const Request& request, const CollectedEntry& entry, RenderMode mode)
{
    const int count = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    const int comma = request.settings.getInfoDisplayCommaAfterAttributeNumber();
    std::string heading;
    if (count == 0) {
        if (mode == RenderMode::ResultRow && entry.at(1).displayable) {
            heading = markup::text(entry.at(1).value);
        }
        return heading;
    }
    for (int i = 1; i <= count; ++i) {
        if (entry.at(i).displayable) {
            heading += markup::text(entry.at(i).value);
        }
        // The separator follows even a missing value. With a count of 3, a comma after 1 and only
        // "Smith" and "John" present, the heading is "Smith, John" and two blanks.
        heading += i == comma ? ", " : " ";
    }
    return heading;
}
