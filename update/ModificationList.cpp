/*
 * Turns each appended change into a record in the LDAP library's own layout, then lists the
 * records' addresses in a null-terminated array on request.
 */
#include "update/ModificationList.h"

void ModificationList::append(int operation, const char* type, const std::vector<std::string_view>& values)
{
    Record& record = records.emplace_back();
    // The library takes non-const pointers but never writes through them.
    for (std::string_view value : values) {
        record.values.push_back({static_cast<ber_len_t>(value.size()), const_cast<char*>(value.data())});
    }
    // A second pass, because a growing vector moves its elements and would leave earlier addresses
    // dangling.
    for (berval& value : record.values) {
        record.valuePointers.push_back(&value);
    }
    record.valuePointers.push_back(nullptr);
    record.modification.mod_op = operation | LDAP_MOD_BVALUES;
    record.modification.mod_type = const_cast<char*>(type);
    record.modification.mod_bvalues = record.valuePointers.data();
}

LDAPMod** ModificationList::get()
{
    // Rebuilt on every call, so asking twice duplicates nothing; without records the array is a
    // lone null.
    pointers.clear();
    for (Record& record : records) {
        pointers.push_back(&record.modification);
    }
    pointers.push_back(nullptr);
    return pointers.data();
}
