// The two-step deletion of an entry: a confirmation form that asks for the
// update account's password, then the deletion itself.

#include <iostream>


#include "render/Page.h"
#include "directory/LdapReport.h"
#include "render/PageFrame.h"
#include "update/Actions.h"
#include "update/AuditLog.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"
#include "render/SessionReport.h"
#include "directory/LdapEscape.h"
#include "directory/RequestDn.h"

using std::endl;

namespace {

const char* const kDeletionOff = "Entries cannot be deleted in this directory.";

// The form carries the DN on exactly as it arrived. The form library has
// decoded it once already; decoding it again would name another entry.
void writeConfirmationForm(const Page& request, const std::string& dn)
{
    request.out << "<form method=\"post\" action=\"/" << request.settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    request.out << "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" << markup::attr(request.domain) << "\">";
    request.out << "Enter password authorization: " << "<INPUT type=\"password\" name=\"deletepassword\">"
         << "  <INPUT type=\"submit\" value=\"Delete Database Entry\">" << endl;
    request.out << "<input type=\"hidden\" name=\"delentry\" value=\"" << markup::attr(dn) << "\">" << endl;
    request.out << "</form>" << endl;
}

// The same form as a WML card: the password as a card variable, the keys
// and values of the HTML form as postfields.
void writeConfirmationCard(const Page& request, const std::string& dn)
{
    const markup::Dialect deck = markup::Dialect::Wml;
    request.out << "<p>Entry to delete: " << markup::text(dn, deck) << "<br/>" << endl;
    request.out << "Enter password authorization: <input type=\"password\" name=\"deletepassword\"/><br/>" << endl;
    request.out << "<do type=\"accept\" label=\"Delete Database Entry\">" << endl;
    request.out << "<go method=\"post\" href=\"/" << request.settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    request.out << "<postfield name=\"quorlexdomain\" value=\"" << markup::attr(request.domain, deck) << "\"/>" << endl;
    request.out << "<postfield name=\"deletepassword\" value=\"$(deletepassword)\"/>" << endl;
    request.out << "<postfield name=\"delentry\" value=\"" << markup::attr(hexControlsInDn(dn), deck) << "\"/>" << endl;
    request.out << "</go>" << endl << "</do>" << endl << "</p>" << endl;
}

// A deck's card says what became of the deletion, in the minimal pages'
// words; other page types write no such card.
void writeDeckNotice(const Page& request, const std::string& text, const std::string& detail = std::string())
{
    if (!request.layout().cards) {
        return;
    }
    const markup::Dialect deck = markup::Dialect::Wml;
    request.out << "<p>" << markup::text(text, deck);
    if (!detail.empty()) {
        request.out << "<br/>" << markup::text(detail, deck);
    }
    request.out << "</p>" << endl;
}

void reportDeletion(const Page& request, LDAP* session, int result, const std::string& dn)
{
    if (request.wmlPage()) {
        writeDeckNotice(request, result == LDAP_SUCCESS ? "Entry Deleted" : "Delete failed",
                        result == LDAP_SUCCESS ? dn : ldap_err2string(result));
        if (result != LDAP_SUCCESS) {
            directory::logLdapFailure(session, "ldap_delete_s");
        }
        return;
    }
    if (result == LDAP_SUCCESS) {
        request.writeOutcome("Entry Deleted", markup::text(dn));
        return;
    }
    request.writeOutcome("Delete failed");
    request.out << ldap_err2string(result) << endl;
    directory::logLdapFailure(session, "ldap_delete_s");
}

// Everything between the heading and the footer; returns when the action
// ends. The session closes when it goes out of scope.
void deleteFromDirectory(const Page& request, const std::string& dn)
{
    ChangeAudit audit(request, "deletion", dn);
    audit.identity(request.settings.getBindDn());
    if (!request.settings.getDeleteEntry()) {
        audit.stopped("deletion is switched off");
        writeDeckNotice(request, "Delete failed", kDeletionOff);
        return;
    }
    DirectorySession session(request.settings, SessionAction::Deletion, request.settings.getLdapServer());
    if (const std::optional<SessionFailure> failed = session.connect()) {
        audit.result(failed->result);
        writeSessionFailure(request, SessionAction::Deletion, *failed);
        writeDeckNotice(request, "Delete failed");
        return;
    }
    const cgicc::FormEntry* password = request.givenKey("deletepassword");
    if (password == nullptr) {
        audit.stopped("no password given");
        // The paragraph switches only on pages that write it.
        if (request.layout().notes) {
            request.out << "<h3>Password Required</h3>" << endl;
            request.out << "You must enter a password. " << request.toggle(markup::Switch::P);
            request.out << "A password is required to delete an entry from the database." << request.toggle(markup::Switch::P);
        }
        writeDeckNotice(request, "Password Required", "You must enter a password.");
        return;
    }
    if (const std::optional<SessionFailure> failed =
            session.bind(request.settings.getBindDnC(), password->getValue().c_str())) {
        audit.result(failed->result);
        writeSessionFailure(request, SessionAction::Deletion, *failed);
        writeDeckNotice(request, "Delete failed");
        return;
    }
    int result = LDAP_INVALID_DN_SYNTAX;
    if (sendableDn(session.handle(), dn)) {
        result = session.change([&](LDAP* handle, int* messageId) {
            return ldap_delete_ext(handle, dn.c_str(), nullptr, nullptr, messageId);
        });
    }
    audit.result(result);
    reportDeletion(request, session.handle(), result, dn);
}

} // namespace

void confirmDeletion(Page& request, const cgicc::FormEntry& createdeleteform)
{
    const std::string dn = createdeleteform.getValue();
    writePageHeader(request, "Delete Database Entry.", "delete");
    writePageHeading(request, request.settings.getOrgName() + ": Delete Database Entry");
    // A deck offers only what the domain allows.
    if (request.wmlPage() && !request.settings.getDeleteEntry()) {
        writeDeckNotice(request, kDeletionOff);
        writePageFooter(request);
        return;
    }
    if (request.htmlPage()) {
        request.out << "Entry to delete: " << markup::text(dn) << request.toggle(markup::Switch::P);
    }
    if (request.extraPage()) {
        request.out << "<dl><dd>" << endl;
    }
    if (request.htmlPage()) {
        writeConfirmationForm(request, dn);
    } else if (request.wmlPage()) {
        writeConfirmationCard(request, dn);
    }
    if (request.extraPage()) {
        request.out << "</dl>" << endl;
        request.out << request.toggle(markup::Switch::P) << "<hr />" << request.toggle(markup::Switch::P) << endl;
    }
    writePageFooter(request);
}

void deleteEntry(Page& request, const cgicc::FormEntry& delentry)
{
    writePageHeader(request, "Database Information.", "delete");
    request.writeFullHeading(request.settings.getOrgName() + ": Database Information");
    deleteFromDirectory(request, delentry.getValue());
    writePageFooter(request);
}
