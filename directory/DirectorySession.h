// One session with the domain's directory server: connect, bind, work,
// close. Every action that reads or changes the directory opens its own
// and the owner closes it on every path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "directory/Ldap.h"
#include "text/ErrorLog.h"

class DomainSettings;

// The action a session serves; it decides the session options (and, for
// the pages, which failure reports they show).
enum class SessionAction { Search, Update, Addition, Deletion };

// Why a session could not be opened. The session writes nothing about it:
// the page writes its report, the diagnostic goes to the error log.
struct SessionFailure {
    enum class Stage {
        Connection, // no handle for the server
        Option,     // a session option could not be set
        Transport,  // the connection could not be secured
        Bind,       // the server refused the bind
    };
    Stage stage = Stage::Connection;
    // The library's result code (for Bind the server's answer).
    int result = 0;
    // The server the session was opened for.
    std::string server;
    // Option: the option that could not be set.
    std::string option;
    // Transport: why the connection was not secured, a line for the page
    // (what the server said is escaped for markup).
    std::string reason;
    // The library's diagnostic, lines each ending in a new line, as the
    // error log shows them.
    std::string diagnostic;
};

class DirectorySession {
public:
    // Takes a note that is no failure (a setting that is ignored, a
    // referral not followed): one message, without its final newline or
    // with it.
    using NoteLog = std::function<void(const std::string&)>;

    // Notes go to log, the error log unless the caller gathers them.
    DirectorySession(const DomainSettings& settings, SessionAction action, std::string server,
                     NoteLog log = errorlog::write);
    ~DirectorySession();
    DirectorySession(const DirectorySession&) = delete;
    DirectorySession& operator=(const DirectorySession&) = delete;

    // Prepares the handle for LdapUri (or LdapServer and LdapPort), sets
    // protocol version 3, referral chasing off for the changes, the bounds
    // of every wait and the TLS settings, and asks for StartTLS when the
    // domain wants it. Returns the failure when a step fails; then nothing
    // was sent in clear.
    std::optional<SessionFailure> connect();

    // Simple bind; a null DN or password is passed as such. Returns the
    // failure (Stage::Bind) when the server refuses it.
    std::optional<SessionFailure> bind(const char* dn, const char* password);

    // connect() and bind() in one; the failure of either.
    std::optional<SessionFailure> open(const char* dn, const char* password);

    // Starts a change on a handle (ldap_modify_ext, ldap_add_ext,
    // ldap_delete_ext) and stores its message id; returns the library's
    // result code.
    using ChangeStart = std::function<int(LDAP*, int*)>;

    // Makes a change and returns the server's result code. A read-only
    // replica answers with a referral to its provider: the change is then
    // made there, with the same identity, at the first referred server of
    // an allowed kind that accepts the bind, and from then on the session
    // works with that server. The diagnostics stay on handle().
    int change(const ChangeStart& start);

    LDAP* handle() const { return ldap; }
    // Hands the open handle over: the session no longer closes it.
    LDAP* release()
    {
        LDAP* handle = ldap;
        ldap = nullptr;
        return handle;
    }
    // Works with a handle opened and bound before, as open() would have
    // opened and bound it.
    void adopt(LDAP* handle)
    {
        close();
        ldap = handle;
    }
    // The library's diagnostic of the handle's last result after the call
    // that failed, in the lines of the error log.
    std::string diagnostic(const std::string& call) const;
    void close();

private:
    SessionFailure failure(SessionFailure::Stage stage, int result, std::string diagnostic) const;
    SessionFailure optionFailure(const char* option) const;
    SessionFailure transportFailure(const std::string& reason, const std::string& call) const;

    std::optional<SessionFailure> createHandle();
    std::optional<SessionFailure> setOptions();
    bool boundWait(int option, int configured, int fallback) const;
    std::optional<SessionFailure> applyTls();
    std::optional<SessionFailure> secureTransport();
    std::string resultText(int result) const;
    int waitForChange(int messageId, std::vector<std::string>* referrals);
    bool followReferral(const std::vector<std::string>& referrals, const ChangeStart& start, int& result);

    const DomainSettings& settings;
    SessionAction action;
    std::string server;
    // The URIs the handle is made for; empty for LdapServer and LdapPort.
    std::string uris;
    NoteLog log;
    LDAP* ldap = nullptr;
    // The identity of the last successful bind, for a referred server.
    std::optional<std::string> boundDn;
    std::optional<std::string> boundPassword;
};
