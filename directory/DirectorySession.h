// One session with the domain's directory server: connect, bind, work,
// close. Every action that reads or changes the directory opens its own
// and the owner closes it on every path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "directory/Ldap.h"

class Page;

// The action a session serves; it decides the session options and which
// failure reports reach the page.
enum class SessionAction { Search, Update, Addition, Deletion };

class DirectorySession {
public:
    // The session writes its failure reports into the request's page.
    DirectorySession(const Page& request, SessionAction action, std::string server);
    ~DirectorySession();
    DirectorySession(const DirectorySession&) = delete;
    DirectorySession& operator=(const DirectorySession&) = delete;

    // Prepares the handle for LdapUri (or LdapServer and LdapPort), sets
    // protocol version 3, referral chasing off for the changes, the bounds
    // of every wait and the TLS settings, and asks for StartTLS when the
    // domain wants it. Writes the failure report and the diagnostic and
    // returns false when a step fails; then nothing was sent in clear.
    bool connect();

    // Simple bind; a null DN or password is passed as such. Writes the bind
    // failure report and the diagnostic on failure. Returns the result code.
    int bind(const char* dn, const char* password);

    // connect() and bind() in one; true when both succeeded.
    bool open(const char* dn, const char* password);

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
    void close();

private:
    bool longReports() const;
    bool shortReports() const;
    void writeWebmasterNotice(const char* closing) const;
    void reportConnectionFailure() const;
    void reportTransportFailure(const std::string& reason, const std::string& diagnostic) const;
    void reportOptionFailure(const char* option) const;
    void reportBindFailure(int result) const;

    bool createHandle();
    bool setOptions();
    bool boundWait(int option, int configured, int fallback) const;
    bool applyTls();
    bool secureTransport();
    std::string resultText(int result) const;
    int waitForChange(int messageId, std::vector<std::string>* referrals);
    bool followReferral(const std::vector<std::string>& referrals, const ChangeStart& start, int& result);

    const Page& request;
    SessionAction action;
    std::string server;
    // The URIs the handle is made for; empty for LdapServer and LdapPort.
    std::string uris;
    // A session to a referred server writes nothing to the page.
    bool quiet = false;
    LDAP* ldap = nullptr;
    // The identity of the last successful bind, for a referred server.
    std::optional<std::string> boundDn;
    std::optional<std::string> boundPassword;
};
