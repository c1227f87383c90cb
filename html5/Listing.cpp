/*
 * Runs one directory search for the Html5 pages and returns its entries in display order together
 * with how the search went. searchDirectory connects, binds and searches in that order, and a
 * failed step returns at once with its outcome set. The messages are then collected, paired with a
 * collation key and sorted, and the keys are thrown away.
 */
#include "html5/Listing.h"

#include <algorithm>

#include "directory/LdapReport.h"
#include "cgi/Request.h"
#include "config/DomainSettings.h"
#include "search/Collation.h"
#include "search/Listing.h"
#include "directory/DirectorySession.h"

namespace html5 {

namespace {

// The first value of the sort attribute, as ldap_sort_entries takes it.
std::string sortValue(LDAP* session, LDAPMessage* message, const std::string& attribute)
{
    // Values are copied by their length, so a zero byte inside one does not cut it short. An entry
    // without the attribute gives an empty text and is sorted by that.
    ValueArray values(ldap_get_values_len(session, message, attribute.c_str()));
    if (!values || values.get()[0] == nullptr || values.get()[0]->bv_val == nullptr) {
        return std::string();
    }
    return std::string(values.get()[0]->bv_val, values.get()[0]->bv_len);
}

} // namespace

bool isUnreachable(int ldapResult)
{
    // Busy and unavailable are answers of a running server, but they count here too: the search
    // may succeed a little later, unlike one that was refused.
    return ldapResult == LDAP_SERVER_DOWN || ldapResult == LDAP_CONNECT_ERROR || ldapResult == LDAP_TIMEOUT ||
           ldapResult == LDAP_UNAVAILABLE || ldapResult == LDAP_BUSY;
}

Listing searchDirectory(const Request& request, const std::string& filter, RenderMode mode)
{
    const DomainSettings& settings = request.settings;
    Listing listing;
    DirectorySession session(request, SessionAction::Search, settings.getLdapServer());
    if (!session.connect()) {
        listing.outcome = Outcome::Unreachable;
        return listing;
    }
    const bool identity = settings.getReadPassword();
    const int bound = session.bind(identity ? settings.getReadBindDn().c_str() : nullptr,
                                   identity ? settings.getReadBindPw().c_str() : nullptr);
    if (bound != LDAP_SUCCESS) {
        listing.outcome = isUnreachable(bound) ? Outcome::Unreachable : Outcome::BindRefused;
        listing.ldapResult = bound;
        return listing;
    }
    // A result list asks only for what its rows read, as the other page
    // types' lists do.
    std::vector<std::string> attributes = attributesRead(request, mode);
    std::vector<char*> attributeList = requestList(attributes);
    LDAPMessage* raw = nullptr;
    // A null attribute list asks the library for all user attributes, so an empty list from
    // requestList widens the request instead of narrowing it.
    const int result = ldap_search_s(session.handle(), settings.getSearchBase().c_str(), LDAP_SCOPE_SUBTREE,
                                     filter.c_str(), attributeList.empty() ? nullptr : attributeList.data(), 0, &raw);
    // The library can hand back messages along with an error code, so they are wrapped before the
    // code is looked at.
    const SearchResponse response(raw);
    listing.ldapResult = result;
    listing.sizeLimited = result == LDAP_SIZELIMIT_EXCEEDED;
    listing.partial = result == LDAP_PARTIAL_RESULTS;
    // A cut or partial answer still carries entries, so these two codes go on to the collecting
    // below.
    if (result != LDAP_SUCCESS && !listing.sizeLimited && !listing.partial) {
        directory::logLdapFailure(session.handle(), "ldap_search");
        listing.outcome = isUnreachable(result) ? Outcome::Unreachable : Outcome::SearchFailed;
        return listing;
    }
    const Collation collation(settings.getHtmlLang());
    std::vector<std::pair<std::string, ListedEntry>> keyed;
    // The chain holds the closing result message as well as the entries, which is why messages are
    // checked for a key before they are listed.
    for (LDAPMessage* message = ldap_first_message(session.handle(), response.get()); message != nullptr;
         message = ldap_next_message(session.handle(), message)) {
        ListedEntry listed{collectEntry(request, session.handle(), message, mode), std::nullopt};
        if (listed.entry.dropped || listed.entry.key().value.empty()) {
            continue;
        }
        if (settings.getDisplayMapURL()) {
            listed.mapUrl = listed.entry.address.mapUrl(settings.map());
        }
        keyed.emplace_back(collation.sortKey(sortValue(session.handle(), message, settings.getSortResultsBy())),
                           std::move(listed));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    for (auto& [key, listed] : keyed) {
        listing.entries.push_back(std::move(listed));
    }
    return listing;
}

} // namespace html5
