/*
 * Turns what an LDAP handle remembers of its last operation into text, for the error log or for a
 * caller that wants the server's message alone. Everything is read from the handle's options, so
 * it must be asked for before another operation on that handle replaces the result.
 */
#include "directory/LdapReport.h"

#include "text/ErrorLog.h"

namespace directory {

namespace {

std::string optionText(LDAP* ldap, int option)
{
    char* value = nullptr;
    if (ldap_get_option(ldap, option, &value) != LDAP_OPT_SUCCESS || value == nullptr) {
        return std::string();
    }
    std::string text = value;
    ldap_memfree(value);
    return text;
}

} // namespace

std::string diagnosticMessage(LDAP* ldap) { return optionText(ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE); }

std::string ldapDiagnostic(LDAP* ldap, const std::string& call)
{
    // Stays LDAP_OTHER when the option cannot be read, so the report still has a code.
    int code = LDAP_OTHER;
    ldap_get_option(ldap, LDAP_OPT_RESULT_CODE, &code);
    std::string text = call + ": " + ldap_err2string(code) + " (" + std::to_string(code) + ")\n";
    const std::string matched = optionText(ldap, LDAP_OPT_MATCHED_DN);
    if (!matched.empty()) {
        text += "\tmatched DN: " + matched + "\n";
    }
    const std::string said = optionText(ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE);
    if (!said.empty()) {
        text += "\tadditional info: " + said + "\n";
    }
    char** referrals = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_REFERRAL_URLS, &referrals) == LDAP_OPT_SUCCESS && referrals != nullptr) {
        if (referrals[0] != nullptr) {
            text += "\treferrals:\n";
        }
        for (char** uri = referrals; *uri != nullptr; ++uri) {
            text += std::string("\t\t") + *uri + "\n";
        }
        // The library allocated both the array and its strings; this releases them together.
        ldap_memvfree(reinterpret_cast<void**>(referrals));
    }
    return text;
}

void logLdapFailure(LDAP* ldap, const std::string& call) { errorlog::write(ldapDiagnostic(ldap, call)); }

} // namespace directory
