// The two-step deletion of an entry: a confirmation form that asks for the
// update account's password, then the deletion itself.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"
#include "cgi/RequestContext.h"

using std::cout;
using std::endl;

namespace {

// The form carries the DN on exactly as it arrived. The form library has
// decoded it once already; decoding it again would name another entry.
void writeConfirmationForm(const std::string& dn)
{
    cout << "<form method=\"post\" action=\"/" << settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    cout << "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" << markup::attr(currentDomain) << "\">";
    cout << "Enter password authorization: " << "<INPUT type=\"password\" name=\"deletepassword\">"
         << "  <INPUT type=\"submit\" value=\"Delete Database Entry\">" << endl;
    cout << "<input type=\"hidden\" name=\"delentry\" value=\"" << markup::attr(dn) << "\">" << endl;
    cout << "</form>" << endl;
}

void reportDeletion(LDAP* session, int result, const std::string& dn)
{
    if (result == LDAP_SUCCESS) {
        if (extraPage()) {
            cout << cgicc::h2("Entry Deleted") << endl << markup::text(dn);
        } else if (minimalPage()) {
            cout << "Entry Deleted" << endl << markup::text(dn);
        }
        return;
    }
    if (extraPage()) {
        cout << cgicc::h2("Delete failed") << endl;
    } else if (minimalPage()) {
        cout << "Delete failed" << endl;
    }
    cout << ldap_err2string(result) << endl;
    ldap_perror(session, "ldap_delete_s");
}

// Everything between the heading and the footer; returns when the action
// ends. The session closes when it goes out of scope.
void deleteFromDirectory(const std::string& dn)
{
    if (!settings.getDeleteEntry()) {
        return;
    }
    DirectorySession session(SessionAction::Deletion, settings.getLdapServer());
    if (!session.connect()) {
        return;
    }
    const cgicc::FormEntry* password = givenKey("deletepassword");
    if (password == nullptr) {
        if (htmlPage()) {
            cout << cgicc::h3("Password Required") << endl;
            cout << "You must enter a password. " << cgicc::p();
            cout << "A password is required to delete an entry from the database." << cgicc::p();
        }
        return;
    }
    if (session.bind(settings.getBindDnC(), password->getValue().c_str()) != LDAP_SUCCESS) {
        return;
    }
    reportDeletion(session.handle(), ldap_delete_s(session.handle(), dn.c_str()), dn);
}

} // namespace

int Actions::confirmDeletion(const cgicc::FormEntry& createdeleteform)
{
    const std::string dn = createdeleteform.getValue();
    writePageHeader(settings.getPageType(), "Delete Database Entry.", "delete");
    cout << cgicc::h1() << settings.getOrgName() << ": Delete Database Entry" << cgicc::h1() << endl;
    if (htmlPage()) {
        cout << "Entry to delete: " << markup::text(dn) << cgicc::p();
    }
    if (extraPage()) {
        cout << "<dl><dd>" << endl;
    }
    if (htmlPage()) {
        writeConfirmationForm(dn);
    }
    if (extraPage()) {
        cout << "</dl>" << endl;
        cout << cgicc::p() << cgicc::hr() << cgicc::p() << endl;
    }
    writePageFooter(settings.getPageType());
    return 0;
}

int Actions::deleteEntry(const cgicc::FormEntry& delentry)
{
    writePageHeader(settings.getPageType(), "Database Information.", "delete");
    if (extraPage()) {
        cout << cgicc::h1() << settings.getOrgName() << ": Database Information" << cgicc::h1() << endl;
    }
    deleteFromDirectory(delentry.getValue());
    writePageFooter(settings.getPageType());
    return 0;
}
