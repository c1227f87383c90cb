#include "directory/LdapReport.h"

#include "text/ErrorLog.h"

namespace directory {

void logLdapFailure(LDAP* ldap, const std::string& operation)
{
    int code = LDAP_SUCCESS;
    ldap_get_option(ldap, LDAP_OPT_RESULT_CODE, &code);
    std::string report = operation + ": " + ldap_err2string(code) + " (" + std::to_string(code) + ")";
    char* text = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_MATCHED_DN, &text) == LDAP_OPT_SUCCESS && text != nullptr) {
        if (text[0] != '\0') {
            report += std::string("\n\tmatched DN: ") + text;
        }
        ldap_memfree(text);
    }
    text = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE, &text) == LDAP_OPT_SUCCESS && text != nullptr) {
        if (text[0] != '\0') {
            report += std::string("\n\tadditional info: ") + text;
        }
        ldap_memfree(text);
    }
    char** referrals = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_REFERRAL_URLS, &referrals) == LDAP_OPT_SUCCESS && referrals != nullptr) {
        if (referrals[0] != nullptr) {
            report += "\n\treferrals:";
            for (char** uri = referrals; *uri != nullptr; ++uri) {
                report += std::string("\n\t\t") + *uri;
            }
        }
        ldap_memvfree(reinterpret_cast<void**>(referrals));
    }
    errorlog::write(report);
}

} // namespace directory
