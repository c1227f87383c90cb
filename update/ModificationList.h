// The modification list handed to ldap_modify_s and ldap_add_s. The list
// owns its LDAPMod records and their value arrays; the type names and value
// bytes they point to are borrowed and must outlive the list.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "directory/Ldap.h"

class ModificationList {
public:
    ModificationList() = default;
    ModificationList(const ModificationList&) = delete;
    ModificationList& operator=(const ModificationList&) = delete;

    // Appends one modification; an empty value list asks for none (a
    // replace without values removes the attribute). Each value goes with
    // its length, so a NUL byte inside it is kept.
    void append(int operation, const char* type, const std::vector<std::string_view>& values);

    bool empty() const { return records.empty(); }

    // The null-terminated array of modifications, valid until the next
    // append or the end of the list.
    LDAPMod** get();

private:
    struct Record {
        LDAPMod modification{};
        std::vector<berval> values;
        std::vector<berval*> valuePointers;
    };

    std::deque<Record> records; // a deque keeps every record where it is
    std::vector<LDAPMod*> pointers;
};
