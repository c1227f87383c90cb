// One session with the domain's directory server: connect, bind, work,
// close. Every action that reads or changes the directory opens its own
// and the owner closes it on every path.
#pragma once

#include <string>

#include "directory/Ldap.h"

class Request;

// The action a session serves; it decides the session options and which
// failure reports reach the page.
enum class SessionAction { Search, Update, Addition, Deletion };

class DirectorySession {
public:
    // The session writes its failure reports into the request's page.
    DirectorySession(const Request& request, SessionAction action, std::string server);
    ~DirectorySession();
    DirectorySession(const DirectorySession&) = delete;
    DirectorySession& operator=(const DirectorySession&) = delete;

    // Prepares the handle and sets protocol version 3 (and, for the
    // addition, referral chasing off). Writes the failure report and the
    // diagnostic and returns false when either fails.
    bool connect();

    // Simple bind; a null DN or password is passed as such. Writes the bind
    // failure report and the diagnostic on failure. Returns the result code.
    int bind(const char* dn, const char* password);

    // connect() and bind() in one; true when both succeeded.
    bool open(const char* dn, const char* password);

    LDAP* handle() const { return ldap; }
    void close();

private:
    bool longReports() const;
    bool shortReports() const;
    void writeWebmasterNotice(const char* closing) const;
    void reportConnectionFailure() const;
    void reportOptionFailure(const char* option) const;
    void reportBindFailure(int result) const;

    const Request& request;
    SessionAction action;
    std::string server;
    LDAP* ldap = nullptr;
};
