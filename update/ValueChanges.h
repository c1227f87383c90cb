// The update of the Html5 modify form, value by value: per attribute, the
// values the user removed and the values the user added, against what the
// form showed. A value someone else added meanwhile, and every value the
// form did not show (not displayable, hidden from the reading identity),
// is never touched.
#pragma once

#include <string>
#include <vector>

#include "config/Records.h"

class Page;
class ModificationList;

namespace entry_update {

struct ValueChange {
    const FieldDefinition* field = nullptr;
    // A post without any shown value of the field (an older or a hand-made
    // form): its values replace the attribute's, as before.
    bool replace = false;
    std::vector<std::string> removed; // the very bytes the form showed
    std::vector<std::string> added;   // or, with replace, every new value

    bool changes() const { return replace || !removed.empty() || !added.empty(); }
};

// Every value of the key, in request order (names compared without regard
// to case, as for every key).
std::vector<std::string> formValues(const Page& request, const std::string& key);

// The changes of every modifiable field that the request names, in field
// order; fields the user left as shown are left out.
std::vector<ValueChange> valueChanges(const Page& request);

// LDAP_MOD_DELETE of the removed values and LDAP_MOD_ADD of the added ones
// (or one replace); the list borrows the changes' bytes.
void buildValueModifications(const std::vector<ValueChange>& changes, ModificationList& list);

} // namespace entry_update
