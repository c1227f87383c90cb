// The result listing: one directory search, sorted, each message handed to
// the entry renderer; on full HTML result pages the table around the rows.

#include <strings.h>

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"

using std::cout;
using std::endl;

namespace {

const char* const kVcardInformationPage = "https://www.rfc-editor.org/rfc/rfc6350";

int compareIgnoringCase(const char* left, const char* right) { return strcasecmp(left, right); }

const char* searchBindDn()
{
    return settings.getReadPassword() ? settings.getReadBindDn().c_str() : nullptr;
}

const char* searchBindPassword()
{
    return settings.getReadPassword() ? settings.getReadBindPw().c_str() : nullptr;
}

// A notice before the entries. A WML deck is XML, so there the notice is a
// paragraph of its own instead of opening one that nothing closes.
void writeNotice(const char* text)
{
    if (settings.getPageType() == "WmlMinimal") {
        cout << "<p>" << text << "</p>" << endl;
        return;
    }
    cout << text << endl << cgicc::p() << endl;
}

// Writes the notices of results that still carry entries; false for a
// failed search, after its report.
bool reportSearchResult(LDAP* session, int result)
{
    if (result == LDAP_SUCCESS) {
        return true;
    }
    if (result == LDAP_SIZELIMIT_EXCEEDED) {
        writeNotice("ERROR: An LDAP size limit was exceeded. All entries may not be displayed. Please try a more "
                    "specific search.");
        return true;
    }
    if (result == LDAP_PARTIAL_RESULTS) {
        writeNotice("ERROR: Partial results only returned from LDAP server.");
        return true;
    }
    const std::string& pageType = settings.getPageType();
    if (pageType == "HtmlExtra") {
        cout << "There has been a LDAP search error" << cgicc::p() << endl;
        cout << ldap_err2string(result) << endl;
        ldap_perror(session, "ldap_search");
        cout << cgicc::p() << endl;
    } else if (pageType == "HtmlMinimal") {
        cout << "Search error" << endl;
    }
    return false;
}

void reportSortFailure(LDAP* session, int result)
{
    const std::string& pageType = settings.getPageType();
    if (pageType == "HtmlExtra") {
        cout << "There has been a LDAP sort error" << cgicc::p() << endl;
        cout << ldap_err2string(result) << endl;
        ldap_perror(session, "ldap_sort_entries");
    } else if (pageType == "HtmlMinimal") {
        cout << "Sort error" << endl;
    }
}

void writeHeadingRow()
{
    const int names = settings.getInfoDisplayNumberOfConcatenationAttributes();
    cout << "<dl><dd>" << endl;
    cout << cgicc::table().set("border", "3").set("cellspacing", "2").set("cellpadding", "2") << endl;
    cout << cgicc::tr().set("bgcolor", "silver");
    int first = 1;
    if (names > 1) {
        cout << cgicc::td("<br>");
        first = names + 1;
    }
    for (int j = first; j < settings.getFieldCount(); ++j) {
        if (settings.field(j).inResultList) {
            cout << cgicc::td(settings.field(j).label);
        }
    }
    if (settings.getDisplayFullInfoLink()) {
        cout << cgicc::td("More Info");
    }
    if (settings.getUpdateModify()) {
        cout << cgicc::td("Modify");
    }
    if (settings.getDeleteEntry()) {
        cout << cgicc::td("Delete");
    }
    if (settings.getDisplayMapURL()) {
        const MapSettings& map = settings.map();
        cout << cgicc::td() << "<a href=\"" << (map.httpPrefix ? "http://" : "") << map.provider << "\">"
             << map.linkText << "</a>" << cgicc::td();
    }
    if (settings.getDisplayVcard()) {
        cout << cgicc::td() << "<a href=\"" << kVcardInformationPage << "\">VCard</a>" << cgicc::td();
    }
    cout << cgicc::tr() << endl;
}

void writeTail(int matches, const std::string& filter)
{
    cout << cgicc::table() << endl;
    cout << "</dl>" << endl;
    cout << cgicc::p() << cgicc::hr() << cgicc::p() << "Number of matches:" << matches << cgicc::br() << endl;
    cout << " <small>Search filter: " << markup::text(filter) << "</small>" << cgicc::p() << cgicc::hr()
         << cgicc::p() << endl;
}

} // namespace

int Actions::listEntries(const std::string& server, RenderMode mode, const std::string& filter)
{
    DirectorySession session(SessionAction::Search, server);
    if (!session.open(searchBindDn(), searchBindPassword())) {
        return -1;
    }
    LDAPMessage* raw = nullptr;
    const int result = ldap_search_s(session.handle(), settings.getSearchBase().c_str(), LDAP_SCOPE_SUBTREE,
                                     filter.c_str(), nullptr, 0, &raw);
    SearchResponse response(raw);
    if (!reportSearchResult(session.handle(), result)) {
        return -1;
    }
    raw = response.release();
    const int sorted = ldap_sort_entries(session.handle(), &raw, settings.getSortResultsBy().c_str(),
                                         compareIgnoringCase);
    response.reset(raw);
    if (sorted != LDAP_SUCCESS) {
        reportSortFailure(session.handle(), sorted);
        return -1;
    }
    const bool table = mode == RenderMode::ResultRow && settings.getPageType() == "HtmlExtra";
    if (table) {
        writeHeadingRow();
    }
    int matches = 0;
    for (LDAPMessage* message = ldap_first_message(session.handle(), response.get()); message != nullptr;
         message = ldap_next_message(session.handle(), message)) {
        if (renderEntry(mode, session.handle(), message) == 0) {
            ++matches;
        }
    }
    if (table) {
        writeTail(matches - 1, filter);
    }
    return 0;
}
