/*
 * Reports a failed directory session on the requested page and in the error log.
 * writeSessionFailure picks a writer by the stage that failed, and each writer asks longReports
 * and then shortReports how much the page may show. Where both say no, the page gets nothing and
 * only the log tells of the failure.
 */
#include "render/SessionReport.h"



#include "render/Page.h"
#include "text/ErrorLog.h"

using std::endl;

namespace {

// Full reports on the pages of a change and on full search pages, short
// ones on minimal search pages; WML decks show none.
bool longReports(const Page& request, SessionAction action)
{
    return action == SessionAction::Search ? request.extraPage() : request.htmlPage();
}

bool shortReports(const Page& request, SessionAction action)
{
    // Any action but Search gets false here, so its page shows either the long report or nothing.
    return action == SessionAction::Search && request.minimalPage();
}

// The caller passes the closing tag as text, which goes out as given; it must close the link
// opened here.
void writeWebmasterNotice(const Page& request, const char* closing)
{
    request.out << "Please notify <a href=\"mailto:" << request.settings.getTechContact() << "\">webmaster"
                << closing << request.toggle(markup::Switch::P) << endl;
}

void writeConnectionFailure(const Page& request, SessionAction action, const SessionFailure& failure)
{
    if (longReports(request, action)) {
        request.out << "ERROR: Unable to open a connection to LDAP server " << failure.server << request.toggle(markup::Switch::P) << endl;
        writeWebmasterNotice(request, action == SessionAction::Addition ? "</A>" : "</a>");
    } else if (shortReports(request, action)) {
        request.out << "Can't connect to: " << failure.server << endl;
    }
}

void writeOptionFailure(const Page& request, SessionAction action, const SessionFailure& failure)
{
    // Both page types share one wording here, so even a minimal search page gets the webmaster
    // notice.
    if (longReports(request, action) || shortReports(request, action)) {
        request.out << "ERROR: Unable to set " << failure.option << request.toggle(markup::Switch::P) << endl;
        writeWebmasterNotice(request, "</a>");
    }
}

void writeBindFailure(const Page& request, SessionAction action, const SessionFailure& failure)
{
    const int result = failure.result;
    if (longReports(request, action)) {
        request.out << "Unable to bind with LDAP server " << failure.server << request.toggle(markup::Switch::P) << endl;
        writeWebmasterNotice(request, "</a>");
        if (result == LDAP_INVALID_CREDENTIALS) {
            request.out << " Bind password incorrect. " << endl;
        } else if (result == LDAP_INAPPROPRIATE_AUTH) {
            request.out << " No bind password to check. " << endl;
        }
        // Comes on top of the hints above: an Update with LDAP_INVALID_CREDENTIALS shows "Bind
        // password incorrect." and then the library's own text.
        if (action == SessionAction::Update || action == SessionAction::Addition) {
            request.out << ldap_err2string(result) << endl;
        }
    } else if (shortReports(request, action)) {
        // A minimal page gets exactly one line, which names the server only when neither password
        // case applies.
        if (result == LDAP_INVALID_CREDENTIALS) {
            request.out << "Password incorrect." << endl;
        } else if (result == LDAP_INAPPROPRIATE_AUTH) {
            request.out << "No password." << endl;
        } else {
            request.out << "Unable to bind to server " << failure.server << endl;
        }
    }
}

} // namespace

void logSessionFailure(const SessionFailure& failure)
{
    errorlog::write(failure.diagnostic);
}

void writeSessionFailure(const Page& request, SessionAction action, const SessionFailure& failure)
{
    switch (failure.stage) {
    case SessionFailure::Stage::Connection: writeConnectionFailure(request, action, failure); break;
    case SessionFailure::Stage::Transport:
        writeConnectionFailure(request, action, failure);
        // The writer above may have printed nothing; without the same test here, the reason would
        // appear alone on a page that shows no reports.
        if (longReports(request, action) || shortReports(request, action)) {
            request.out << failure.reason << endl;
        }
        break;
    case SessionFailure::Stage::Option: writeOptionFailure(request, action, failure); break;
    case SessionFailure::Stage::Bind: writeBindFailure(request, action, failure); break;
    }
    // Stands after the switch so that every stage reaches the log, whatever the page showed.
    logSessionFailure(failure);
}
