/*
 * Tries one domain's directory server in practice and turns what happens into findings. The search
 * identity goes first, named or anonymous, and its open session also reads the search base; then a
 * second session tries the update identity, provided the configuration holds its password. Each
 * session writes its notes to a stream of its own, which is read back to explain a failure.
 * Success becomes a note, failure an error, and a failed search does not stop the update attempt.
 */
#include "check/DirectoryCheck.h"

#include <optional>
#include <sstream>

#include "config/DomainSettings.h"
#include "directory/DirectorySession.h"

namespace check {

namespace {

// The lines of the text joined with "; ", blanks at their ends dropped.
std::string joinedLines(const std::string& text)
{
    std::string joined;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        // A line of blanks alone has no first character to keep and adds nothing, so the lines
        // "a", "" and " b " give "a; b".
        if (first != std::string::npos) {
            joined += (joined.empty() ? "" : "; ") + line.substr(first, last - first + 1);
        }
    }
    return joined;
}

// The session's notes, gathered for the finding instead of the error log.
DirectorySession::NoteLog gatheredInto(std::ostringstream& notes)
{
    return [&notes](const std::string& note) { notes << note << '\n'; };
}

std::string serverName(const DomainSettings& s)
{
    // A configured URI takes the place of server and port; without one, a server "host" on port
    // 389 reads "host port 389".
    return s.getLdapUri().empty() ? s.getLdapServer() + " port " + std::to_string(s.getLdapPort()) : s.getLdapUri();
}

// Connects and binds as the program's action would; the failure ("cannot
// connect to" or "cannot bind to" the server, with the notes and the
// diagnostic the web server's log would show), or empty when the session
// is open.
std::string open(DirectorySession& session, const std::ostringstream& notes, const std::string& server,
                 const std::string& dn, const std::string& password)
{
    // An empty name is passed as null together with a null password, which makes the bind
    // anonymous whatever password was handed in.
    const std::optional<SessionFailure> failed =
        session.open(dn.empty() ? nullptr : dn.c_str(), dn.empty() ? nullptr : password.c_str());
    if (!failed) {
        return std::string();
    }
    // The notes are read only after the attempt, because the session adds to them while it opens.
    const std::string text = joinedLines(notes.str() + failed->diagnostic);
    return (failed->stage == SessionFailure::Stage::Bind ? "cannot bind to " : "cannot connect to ") + server +
           ": " + (text.empty() ? std::string("no diagnostic") : text);
}

// The library's text for a failed base-scope read of the entry, or empty.
std::string readEntry(DirectorySession& session, const std::string& dn)
{
    LDAPMessage* raw = nullptr;
    // A writable array, since the library takes attribute names as plain char pointers. The list
    // asks for the entry without its attributes: only whether it can be read matters here.
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    const int result = ldap_search_ext_s(session.handle(), dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                         attributes, 0, nullptr, nullptr, nullptr, 1, &raw);
    // Wrapped before the result is looked at, as the library can hand back a message along with a
    // failure.
    SearchResponse response(raw);
    return result == LDAP_SUCCESS ? std::string() : ldap_err2string(result);
}

} // namespace

void checkDirectory(const CheckedDomain& domain, Findings& findings)
{
    // Works on a copy because applying the defaults changes the settings, while the checked domain
    // stays as the file gave it.
    DomainSettings s = domain.settings;
    s.applyFileDefaults();
    const std::string section = "section " + quoted(domain.name) + ": ";
    const std::string where = serverName(s);

    const bool named = s.getReadPassword();
    const std::string searchIdentity = named ? "search identity " + quoted(s.getReadBindDn()) : "anonymous search";
    const std::size_t searchLine = named ? domain.lineOf("ReadBindDn") : domain.startLine;
    // Declared before the session, and so destroyed after it: the session's note log holds a
    // reference to this stream.
    std::ostringstream searchNotes;
    DirectorySession search(s, SessionAction::Search, s.getLdapServer(), gatheredInto(searchNotes));
    const std::string searchFailure = open(search, searchNotes, where, named ? s.getReadBindDn() : std::string(),
                                           named ? s.getReadBindPw() : std::string());
    if (!searchFailure.empty()) {
        findings.error(searchLine, section + searchIdentity + " " + searchFailure);
    } else {
        findings.note(searchLine, section + searchIdentity + " bound to " + where);
        // Read only once the session is open, since the read goes through its handle.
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
    // Without a stored password there is nothing to prove: LDAP treats a name with an empty
    // password as an unauthenticated bind, which says nothing about the identity.
    if (s.getBindPw().empty()) {
        findings.note(updateLine, section + updateIdentity + " binds with the password typed into the form: not tried");
        return;
    }
    std::ostringstream updateNotes;
    DirectorySession update(s, SessionAction::Update, s.getLdapServer(), gatheredInto(updateNotes));
    const std::string updateFailure = open(update, updateNotes, where, s.getBindDn(), s.getBindPw());
    if (!updateFailure.empty()) {
        findings.error(updateLine, section + updateIdentity + " " + updateFailure);
    } else {
        findings.note(updateLine, section + updateIdentity + " bound to " + where);
    }
}

} // namespace check
