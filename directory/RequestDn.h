// DNs that a request names ("entrydn", "delentry") on their way to the
// client library, which takes them as C strings.
#pragma once

#include <string_view>

#include "directory/Ldap.h"

// True when the DN can go to the library as it is. A DN holding a NUL byte
// would reach the server cut at the NUL and name the entry before it: it
// is refused as the server refuses a malformed DN, with the result code
// LDAP_INVALID_DN_SYNTAX set on the session so that its diagnostic says so.
bool sendableDn(LDAP* session, std::string_view dn);
