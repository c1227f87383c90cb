// The modification list handed to ldap_modify_s and ldap_add_s. The list
// owns its LDAPMod records and their value arrays; the type names and values
// they point to are borrowed and must outlive the list.
#pragma once

#include <deque>
#include <vector>

#include "directory/Ldap.h"

class ModificationList {
public:
    ModificationList() = default;
    ModificationList(const ModificationList&) = delete;
    ModificationList& operator=(const ModificationList&) = delete;

    // Appends one modification; an empty value list asks for none (a
    // replace without values removes the attribute).
    void append(int operation, const char* type, const std::vector<const char*>& values);

    // The null-terminated array of modifications, valid until the next
    // append or the end of the list.
    LDAPMod** get();

private:
    struct Record {
        LDAPMod modification{};
        std::vector<char*> values;
    };

    std::deque<Record> records; // a deque keeps every record where it is
    std::vector<LDAPMod*> pointers;
};
