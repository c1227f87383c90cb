// The directory library's report of a failed call, for the error log.
#pragma once

#include <string>

#include "directory/Ldap.h"

namespace directory {

// Logs the last failure on the handle as ldap_perror words it
// ("ldap_bind: Invalid credentials (49)", and the matched DN, additional
// information and referrals on lines of their own), in one write.
void logLdapFailure(LDAP* ldap, const std::string& operation);

} // namespace directory
