#include "directory/DirectorySession.h"

#include <cstdio>
#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Request.h"
#include "cgi/PageFrame.h"
#include "directory/SaslPlugins.h"

using std::endl;

DirectorySession::DirectorySession(const Request& request, SessionAction action, std::string server)
    : request(request), action(action), server(std::move(server))
{
}

DirectorySession::~DirectorySession() { close(); }

void DirectorySession::close()
{
    if (ldap != nullptr) {
        ldap_unbind(ldap);
        ldap = nullptr;
    }
}

bool DirectorySession::longReports() const
{
    return action == SessionAction::Search ? request.extraPage() : request.htmlPage();
}

bool DirectorySession::shortReports() const
{
    return action == SessionAction::Search && request.minimalPage();
}

void DirectorySession::writeWebmasterNotice(const char* closing) const
{
    request.out << "Please notify <a href=\"mailto:" << request.settings.getTechContact() << "\">webmaster" << closing
         << cgicc::p() << endl;
}

void DirectorySession::reportConnectionFailure() const
{
    if (longReports()) {
        request.out << "ERROR: Unable to open a connection to LDAP server " << server << cgicc::p() << endl;
        writeWebmasterNotice(action == SessionAction::Addition ? "</A>" : "</a>");
    } else if (shortReports()) {
        request.out << "Can't connect to: " << server << endl;
    }
    std::perror("ldap_init");
}

// Written in its one form wherever the action reports a failed connection.
void DirectorySession::reportOptionFailure(const char* option) const
{
    if (longReports() || shortReports()) {
        request.out << "ERROR: Unable to set " << option << cgicc::p() << endl;
        writeWebmasterNotice("</a>");
    }
    std::perror("ldap_init");
}

void DirectorySession::reportBindFailure(int result) const
{
    if (longReports()) {
        request.out << "Unable to bind with LDAP server " << server << cgicc::p() << endl;
        writeWebmasterNotice("</a>");
        if (result == LDAP_INVALID_CREDENTIALS) {
            request.out << " Bind password incorrect. " << endl;
        } else if (result == LDAP_INAPPROPRIATE_AUTH) {
            request.out << " No bind password to check. " << endl;
        }
        if (action == SessionAction::Update || action == SessionAction::Addition) {
            request.out << ldap_err2string(result) << endl;
        }
    } else if (shortReports()) {
        if (result == LDAP_INVALID_CREDENTIALS) {
            request.out << "Password incorrect." << endl;
        } else if (result == LDAP_INAPPROPRIATE_AUTH) {
            request.out << "No password." << endl;
        } else {
            request.out << "Unable to bind to server " << server << endl;
        }
    }
    ldap_perror(ldap, "ldap_bind");
}

bool DirectorySession::connect()
{
    close();
    directory::skipSaslPlugins();
    ldap = ldap_init(server.c_str(), request.settings.getLdapPort());
    if (ldap == nullptr) {
        reportConnectionFailure();
        return false;
    }
    if (action == SessionAction::Addition && ldap_set_option(ldap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != 0) {
        reportOptionFailure("LDAP_OPT_REFERRALS");
        close();
        return false;
    }
    const int version = LDAP_VERSION3;
    if (ldap_set_option(ldap, LDAP_OPT_PROTOCOL_VERSION, &version) != 0) {
        reportOptionFailure("LDAP_OPT_PROTOCOL_VERSION");
        close();
        return false;
    }
    return true;
}

int DirectorySession::bind(const char* dn, const char* password)
{
    const int result = ldap_bind_s(ldap, dn, password, LDAP_AUTH_SIMPLE);
    if (result != LDAP_SUCCESS) {
        reportBindFailure(result);
    }
    return result;
}

bool DirectorySession::open(const char* dn, const char* password)
{
    return connect() && bind(dn, password) == LDAP_SUCCESS;
}
