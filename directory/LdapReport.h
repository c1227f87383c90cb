// The directory library's report of a failed call, in the words of its own
// error printer, for the error log.
#pragma once

#include <string>

#include "directory/Ldap.h"

namespace directory {

// The report of the handle's last result after the call that failed:
// "ldap_bind: Invalid credentials (49)", then the matched DN, the server's
// message and the referrals on lines of their own; every line ends in a
// new line.
std::string ldapDiagnostic(LDAP* ldap, const std::string& call);

// The server's own message of the handle's last result (empty: none).
std::string diagnosticMessage(LDAP* ldap);

// Logs that report in one write.
void logLdapFailure(LDAP* ldap, const std::string& call);

} // namespace directory
