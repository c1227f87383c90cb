#include "update/ModificationList.h"

void ModificationList::append(int operation, const char* type, const std::vector<const char*>& values)
{
    Record& record = records.emplace_back();
    // The library takes non-const pointers but never writes through them.
    for (const char* value : values) {
        record.values.push_back(const_cast<char*>(value));
    }
    record.values.push_back(nullptr);
    record.modification.mod_op = operation;
    record.modification.mod_type = const_cast<char*>(type);
    record.modification.mod_values = record.values.data();
}

LDAPMod** ModificationList::get()
{
    pointers.clear();
    for (Record& record : records) {
        pointers.push_back(&record.modification);
    }
    pointers.push_back(nullptr);
    return pointers.data();
}
