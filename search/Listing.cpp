// The result listing: one directory search, sorted, each message handed to
// the entry renderer; on full HTML result pages the table around the rows.

#include <strings.h>

#include <iostream>
#include <string>
#include <vector>

#include <cgicc/HTMLClasses.h>

#include "search/Listing.h"

#include "directory/LdapReport.h"
#include "cgi/Request.h"
#include "render/EntryRenderer.h"
#include "render/EntryValues.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"

using std::endl;

namespace {

const char* const kVcardInformationPage = "https://www.rfc-editor.org/rfc/rfc6350";

int compareIgnoringCase(const char* left, const char* right) { return strcasecmp(left, right); }

// Standard operational attributes. A server returns them only when they are
// asked for by name, so while a field names one the listing asks for all
// attributes, as ever, and the field stays empty as it always was.
bool isOperational(const std::string& name)
{
    static const char* const operational[] = {
        "createTimestamp", "modifyTimestamp", "creatorsName", "modifiersName", "subschemaSubentry",
        "structuralObjectClass", "governingStructureRule", "entryDN", "entryUUID", "entryCSN", "contextCSN",
        "hasSubordinates", "numSubordinates", "subordinateCount", "memberOf", "isMemberOf", "entryTtl",
        "pwdChangedTime", "pwdAccountLockedTime", "pwdFailureTime", "pwdHistory", "pwdGraceUseTime", "pwdReset",
        "pwdPolicySubentry", "pwdLastSuccess", "authTimestamp", "ref", "aci", "OpenLDAPaci", "collectiveExclusions",
        "administrativeRole", "nsUniqueId", "nsAccountLock", "objectGUID", "whenCreated", "whenChanged",
    };
    for (const char* known : operational) {
        if (strcasecmp(known, name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

void addName(std::vector<std::string>& names, const std::string& name)
{
    if (name.empty()) {
        return;
    }
    for (const std::string& listed : names) {
        if (strcasecmp(listed.c_str(), name.c_str()) == 0) {
            return;
        }
    }
    names.push_back(name);
}

const char* searchBindDn(const Request& request)
{
    return request.settings.getReadPassword() ? request.settings.getReadBindDn().c_str() : nullptr;
}

const char* searchBindPassword(const Request& request)
{
    return request.settings.getReadPassword() ? request.settings.getReadBindPw().c_str() : nullptr;
}

// A notice before the entries. A WML deck is XML, so there the notice is a
// paragraph of its own instead of opening one that nothing closes.
void writeNotice(const Request& request, const char* text)
{
    if (request.wmlPage()) {
        request.out << "<p>" << text << "</p>" << endl;
        return;
    }
    request.out << text << endl << cgicc::p() << endl;
}

// Writes the notices of results that still carry entries; false for a
// failed search, after its report.
bool reportSearchResult(const Request& request, LDAP* session, int result)
{
    if (result == LDAP_SUCCESS) {
        return true;
    }
    if (result == LDAP_SIZELIMIT_EXCEEDED) {
        writeNotice(request,
                    "ERROR: An LDAP size limit was exceeded. All entries may not be displayed. Please try a more "
                    "specific search.");
        return true;
    }
    if (result == LDAP_PARTIAL_RESULTS) {
        writeNotice(request, "ERROR: Partial results only returned from LDAP server.");
        return true;
    }
    if (request.extraPage()) {
        request.out << "There has been a LDAP search error" << cgicc::p() << endl;
        request.out << ldap_err2string(result) << endl;
        directory::logLdapFailure(session, "ldap_search");
        request.out << cgicc::p() << endl;
    } else if (request.minimalPage()) {
        request.out << "Search error" << endl;
    }
    return false;
}

void reportSortFailure(const Request& request, LDAP* session, int result)
{
    if (request.extraPage()) {
        request.out << "There has been a LDAP sort error" << cgicc::p() << endl;
        request.out << ldap_err2string(result) << endl;
        directory::logLdapFailure(session, "ldap_sort_entries");
    } else if (request.minimalPage()) {
        request.out << "Sort error" << endl;
    }
}

void writeHeadingRow(const Request& request)
{
    const int names = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    request.out << "<dl><dd>" << endl;
    request.out << cgicc::table().set("border", "3").set("cellspacing", "2").set("cellpadding", "2") << endl;
    request.out << cgicc::tr().set("bgcolor", "silver");
    int first = 1;
    if (names > 1) {
        request.out << cgicc::td("<br>");
        first = names + 1;
    }
    for (int j = first; j < request.settings.getFieldCount(); ++j) {
        if (request.settings.field(j).inResultList) {
            request.out << cgicc::td(request.settings.field(j).label);
        }
    }
    if (request.settings.getDisplayFullInfoLink()) {
        request.out << cgicc::td("More Info");
    }
    if (request.settings.getUpdateModify()) {
        request.out << cgicc::td("Modify");
    }
    if (request.settings.getDeleteEntry()) {
        request.out << cgicc::td("Delete");
    }
    if (request.settings.getDisplayMapURL()) {
        const MapSettings& map = request.settings.map();
        request.out << cgicc::td() << "<a href=\"" << (map.httpPrefix ? "http://" : "") << map.provider << "\">"
             << map.linkText << "</a>" << cgicc::td();
    }
    if (request.settings.getDisplayVcard()) {
        request.out << cgicc::td() << "<a href=\"" << kVcardInformationPage << "\">VCard</a>" << cgicc::td();
    }
    request.out << cgicc::tr() << endl;
}

void writeTail(const Request& request, int matches, const std::string& filter)
{
    request.out << cgicc::table() << endl;
    request.out << "</dl>" << endl;
    request.out << cgicc::p() << cgicc::hr() << cgicc::p() << "Number of matches:" << matches << cgicc::br() << endl;
    request.out << " <small>Search filter: " << markup::text(filter, request.dialect()) << "</small>" << cgicc::p() << cgicc::hr()
         << cgicc::p() << endl;
}

} // namespace

std::vector<std::string> attributesRead(const Request& request, RenderMode mode)
{
    std::vector<std::string> names;
    if (mode != RenderMode::ResultRow || !request.settings.getIgnoreType().empty()) {
        return names;
    }
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        const FieldDefinition& field = request.settings.field(j);
        if (collectsField(field, mode)) {
            if (isOperational(field.attribute)) {
                return {};
            }
            addName(names, field.attribute);
        }
    }
    if (request.settings.getDisplayMapURL()) {
        const MapSettings& map = request.settings.map();
        for (const std::string* part : {&map.countryAttribute, &map.postalCodeAttribute, &map.stateAttribute,
                                        &map.cityAttribute, &map.streetAttribute}) {
            addName(names, *part);
        }
    }
    addName(names, request.settings.getSortResultsBy());
    return names;
}

std::vector<char*> requestList(std::vector<std::string>& names)
{
    std::vector<char*> list;
    for (std::string& name : names) {
        list.push_back(name.data());
    }
    if (!list.empty()) {
        list.push_back(nullptr);
    }
    return list;
}

int listEntries(const Request& request, const std::string& server, RenderMode mode, const std::string& filter)
{
    DirectorySession session(request, SessionAction::Search, server);
    if (!session.open(searchBindDn(request), searchBindPassword(request))) {
        return -1;
    }
    std::vector<std::string> attributes = attributesRead(request, mode);
    std::vector<char*> attributeList = requestList(attributes);
    LDAPMessage* raw = nullptr;
    const int result = ldap_search_s(session.handle(), request.settings.getSearchBase().c_str(), LDAP_SCOPE_SUBTREE,
                                     filter.c_str(), attributeList.empty() ? nullptr : attributeList.data(), 0, &raw);
    SearchResponse response(raw);
    if (!reportSearchResult(request, session.handle(), result)) {
        return -1;
    }
    raw = response.release();
    const int sorted = ldap_sort_entries(session.handle(), &raw, request.settings.getSortResultsBy().c_str(),
                                         compareIgnoringCase);
    response.reset(raw);
    if (sorted != LDAP_SUCCESS) {
        reportSortFailure(request, session.handle(), sorted);
        return -1;
    }
    const bool table = mode == RenderMode::ResultRow && request.extraPage();
    if (table) {
        writeHeadingRow(request);
    }
    int matches = 0;
    for (LDAPMessage* message = ldap_first_message(session.handle(), response.get()); message != nullptr;
         message = ldap_next_message(session.handle(), message)) {
        if (renderEntry(request, mode, session.handle(), message) == 0) {
            ++matches;
        }
    }
    if (table) {
        writeTail(request, matches - 1, filter);
    }
    return 0;
}
