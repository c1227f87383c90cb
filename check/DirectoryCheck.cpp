#include "check/DirectoryCheck.h"

#include <sys/time.h>

#include "directory/Ldap.h"

namespace check {

namespace {

// An open handle to the domain's server, closed on every path.
class Connection {
public:
    explicit Connection(const DomainSettings& settings)
    {
        ldap_ = ldap_init(settings.getLdapServer().c_str(), settings.getLdapPort());
        if (ldap_ == nullptr) {
            return;
        }
        const int version = LDAP_VERSION3;
        timeval connectLimit{10, 0};
        timeval operationLimit{30, 0};
        ldap_set_option(ldap_, LDAP_OPT_PROTOCOL_VERSION, &version);
        ldap_set_option(ldap_, LDAP_OPT_NETWORK_TIMEOUT, &connectLimit);
        ldap_set_option(ldap_, LDAP_OPT_TIMEOUT, &operationLimit);
    }
    ~Connection()
    {
        if (ldap_ != nullptr) {
            ldap_unbind_ext_s(ldap_, nullptr, nullptr);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The library's text for a failed bind, or empty on success.
    std::string bind(const std::string& dn, const std::string& password)
    {
        if (ldap_ == nullptr) {
            return "the client library could not prepare a connection";
        }
        berval credentials{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.c_str())};
        const int result = ldap_sasl_bind_s(ldap_, dn.empty() ? nullptr : dn.c_str(), LDAP_SASL_SIMPLE,
                                            &credentials, nullptr, nullptr, nullptr);
        return result == LDAP_SUCCESS ? std::string() : ldap_err2string(result);
    }

    // The library's text for a failed base search, or empty when the entry
    // is there.
    std::string findBase(const std::string& base)
    {
        LDAPMessage* raw = nullptr;
        const char* noAttributes[] = {LDAP_NO_ATTRS, nullptr};
        const int result = ldap_search_ext_s(ldap_, base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                             const_cast<char**>(noAttributes), 0, nullptr, nullptr, nullptr, 1, &raw);
        SearchResponse response(raw);
        return result == LDAP_SUCCESS ? std::string() : ldap_err2string(result);
    }

private:
    LDAP* ldap_ = nullptr;
};

std::string server(const DomainSettings& settings)
{
    return settings.getLdapServer() + " port " + std::to_string(settings.getLdapPort());
}

} // namespace

void checkDirectory(const CheckedDomain& domain, Findings& findings)
{
    DomainSettings settings = domain.settings;
    settings.applyFileDefaults();
    const DomainSettings& s = settings;
    const std::string section = "section " + quoted(domain.name) + ": ";
    const std::string where = server(s);

    const bool named = s.getReadPassword();
    const std::string searchDn = named ? s.getReadBindDn() : std::string();
    const std::string searchIdentity = named ? "search identity " + quoted(searchDn) : "anonymous search";
    const std::size_t searchLine = named ? domain.lineOf("ReadBindDn") : domain.startLine;
    Connection search(s);
    const std::string searchFailure = search.bind(searchDn, named ? s.getReadBindPw() : std::string());
    if (!searchFailure.empty()) {
        findings.error(searchLine, section + searchIdentity + " cannot bind to " + where + ": " + searchFailure);
    } else {
        findings.note(searchLine, section + searchIdentity + " bound to " + where);
        if (!s.getSearchBase().empty()) {
            const std::string missing = search.findBase(s.getSearchBase());
            if (!missing.empty()) {
                findings.error(domain.lineOf("SearchBase"), section + "search base " + quoted(s.getSearchBase()) +
                                                                " cannot be read: " + missing);
            }
        }
    }

    if (s.getBindDn().empty()) {
        findings.note(domain.startLine, section + "no update identity (BindDn) to try");
        return;
    }
    const std::size_t updateLine = domain.lineOf("BindDn");
    const std::string updateIdentity = "update identity " + quoted(s.getBindDn());
    if (s.getBindPw().empty()) {
        findings.note(updateLine, section + updateIdentity + " binds with the password typed into the form: not tried");
        return;
    }
    Connection update(s);
    const std::string updateFailure = update.bind(s.getBindDn(), s.getBindPw());
    if (!updateFailure.empty()) {
        findings.error(updateLine, section + updateIdentity + " cannot bind to " + where + ": " + updateFailure);
    } else {
        findings.note(updateLine, section + updateIdentity + " bound to " + where);
    }
}

} // namespace check
