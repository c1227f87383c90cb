// What the directory's schema says of an attribute and what its server
// said of a refused value: enough to tell the user which field holds a
// value the directory does not take, and what it takes instead.
#pragma once

#include <string>

#include "directory/Ldap.h"

namespace directory {

// The attribute that the server's message of the handle's last result
// names as holding an invalid value ("c: value #0 invalid per syntax");
// empty when the message names none.
std::string attributeOfInvalidValue(LDAP* ldap);

// The numeric OID of the attribute's syntax, as the directory's subschema
// gives it, followed through the attribute types it derives from; empty
// when the schema cannot be read or does not know the attribute.
std::string attributeSyntax(LDAP* ldap, const std::string& attribute);

} // namespace directory
