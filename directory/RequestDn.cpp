/*
 * Checks a DN for NUL bytes and leaves the refusal on the session.
 */
#include "directory/RequestDn.h"

bool sendableDn(LDAP* session, std::string_view dn)
{
    if (dn.find('\0') == std::string_view::npos) {
        return true;
    }
    int code = LDAP_INVALID_DN_SYNTAX;
    ldap_set_option(session, LDAP_OPT_RESULT_CODE, &code);
    return false;
}
