#include "directory/SaslPlugins.h"

#include <sasl/sasl.h>

namespace directory {

void skipSaslPlugins()
{
    // An empty path names no directory: the scan finds nothing and the
    // SASL library still initialises, so libldap goes on to read
    // ldap.conf and the user's ldaprc as before.
    static char noDirectory[] = "";
    sasl_set_path(SASL_PATH_TYPE_PLUGIN, noDirectory);
}

} // namespace directory
