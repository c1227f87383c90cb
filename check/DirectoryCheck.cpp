#include "check/DirectoryCheck.h"

#include <cstdio>
#include <unistd.h>

#include "cgi/Request.h"
#include "directory/DirectorySession.h"

namespace check {

namespace {

// Standard error, where a session writes its diagnostics for the web
// server's log, caught while the object lives: the checker reports the
// very lines the log would show.
class CaughtDiagnostics {
public:
    CaughtDiagnostics()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(STDERR_FILENO);
        if (file_ != nullptr && saved_ >= 0) {
            dup2(fileno(file_), STDERR_FILENO);
        }
    }
    ~CaughtDiagnostics()
    {
        restore();
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    CaughtDiagnostics(const CaughtDiagnostics&) = delete;
    CaughtDiagnostics& operator=(const CaughtDiagnostics&) = delete;

    // What was written, its lines joined with "; ", blanks at their ends
    // dropped.
    std::string text()
    {
        restore();
        std::string joined;
        if (file_ == nullptr) {
            return joined;
        }
        std::rewind(file_);
        char line[1024];
        while (std::fgets(line, sizeof line, file_) != nullptr) {
            std::string piece = line;
            const std::size_t first = piece.find_first_not_of(" \t\n");
            const std::size_t last = piece.find_last_not_of(" \t\n");
            if (first != std::string::npos) {
                joined += (joined.empty() ? "" : "; ") + piece.substr(first, last - first + 1);
            }
        }
        return joined;
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// A request for the domain alone, whose pages are WML decks so that the
// session writes no failure report into a page: only the diagnostics.
struct DomainRequest {
    explicit DomainRequest(const DomainSettings& settings)
    {
        request.settings = settings;
        request.settings.applyFileDefaults();
        request.style = PageStyle::WmlMinimal;
    }
    Response response{[](const char*, std::size_t) { return true; }};
    Request request{response};
};

std::string serverName(const DomainSettings& s)
{
    return s.getLdapUri().empty() ? s.getLdapServer() + " port " + std::to_string(s.getLdapPort()) : s.getLdapUri();
}

// Connects and binds as the program's action would; the failure ("cannot
// connect to" or "cannot bind to" the server, with the diagnostics), or
// empty when the session is open.
std::string open(DirectorySession& session, const std::string& server, const std::string& dn,
                 const std::string& password)
{
    CaughtDiagnostics diagnostics;
    const bool connected = session.connect();
    const bool bound = connected && session.bind(dn.empty() ? nullptr : dn.c_str(),
                                                 dn.empty() ? nullptr : password.c_str()) == LDAP_SUCCESS;
    const std::string text = diagnostics.text();
    if (bound) {
        return std::string();
    }
    return (connected ? "cannot bind to " : "cannot connect to ") + server + ": " +
           (text.empty() ? std::string("no diagnostic") : text);
}

// The library's text for a failed base-scope read of the entry, or empty.
std::string readEntry(DirectorySession& session, const std::string& dn)
{
    LDAPMessage* raw = nullptr;
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    const int result = ldap_search_ext_s(session.handle(), dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                         attributes, 0, nullptr, nullptr, nullptr, 1, &raw);
    SearchResponse response(raw);
    return result == LDAP_SUCCESS ? std::string() : ldap_err2string(result);
}

} // namespace

void checkDirectory(const CheckedDomain& domain, Findings& findings)
{
    DomainRequest context(domain.settings);
    const DomainSettings& s = context.request.settings;
    const std::string section = "section " + quoted(domain.name) + ": ";
    const std::string where = serverName(s);

    const bool named = s.getReadPassword();
    const std::string searchIdentity = named ? "search identity " + quoted(s.getReadBindDn()) : "anonymous search";
    const std::size_t searchLine = named ? domain.lineOf("ReadBindDn") : domain.startLine;
    DirectorySession search(context.request, SessionAction::Search, s.getLdapServer());
    const std::string searchFailure =
        open(search, where, named ? s.getReadBindDn() : std::string(), named ? s.getReadBindPw() : std::string());
    if (!searchFailure.empty()) {
        findings.error(searchLine, section + searchIdentity + " " + searchFailure);
    } else {
        findings.note(searchLine, section + searchIdentity + " bound to " + where);
        if (!s.getSearchBase().empty()) {
            const std::string missing = readEntry(search, s.getSearchBase());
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
    DirectorySession update(context.request, SessionAction::Update, s.getLdapServer());
    const std::string updateFailure = open(update, where, s.getBindDn(), s.getBindPw());
    if (!updateFailure.empty()) {
        findings.error(updateLine, section + updateIdentity + " " + updateFailure);
    } else {
        findings.note(updateLine, section + updateIdentity + " bound to " + where);
    }
}

} // namespace check
