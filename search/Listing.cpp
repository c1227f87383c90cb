#include "search/Listing.h"

#include <strings.h>

#include <cstring>
#include <string_view>

#include <algorithm>
#include <cctype>

#include "config/DomainSettings.h"
#include "directory/EntryReader.h"
#include "search/Collation.h"

namespace {

// An entry of the classic order with the values of its sort attribute,
// which stand in a list beside.
struct ClassicKey {
    std::size_t message; // its position in the answer
    std::size_t first; // the position of its first value in the list
    std::size_t count; // 0: the entry lacks the attribute
};

// The values of the entry's first attribute of the name; none where it
// lacks one.
directory::BerElements valuesOf(const directory::EntryView& entry, const std::string& attribute)
{
    directory::EntryReader reader(entry);
    directory::EntryAttribute read;
    while (reader.next(read)) {
        if (directory::sameAttributeName(read.name, attribute)) {
            return read.values;
        }
    }
    return directory::BerElements();
}

// The values of the attribute of the entry, each as the text up to a NUL
// byte in it, added to the list.
ClassicKey classicKey(std::size_t message, const directory::EntryView& entry, const std::string& attribute,
                      std::vector<std::string_view>& values)
{
    ClassicKey key{message, values.size(), 0};
    directory::BerElements read = valuesOf(entry, attribute);
    std::string_view value;
    while (read.next(value)) {
        values.push_back(value.substr(0, strnlen(value.data(), value.size())));
    }
    key.count = values.size() - key.first;
    return key;
}

// Two texts compared ignoring letter case, byte by byte.
int compareIgnoringCase(std::string_view left, std::string_view right)
{
    const int common = strncasecmp(left.data(), right.data(), std::min(left.size(), right.size()));
    if (common != 0 || left.size() == right.size()) {
        return common;
    }
    return left.size() < right.size() ? -1 : 1;
}

// Whether the left entry goes before the right one in the classic order:
// an entry without the attribute before one with it, then value by value,
// values that begin the other's before them.
bool classicBefore(const ClassicKey& left, const ClassicKey& right, const std::vector<std::string_view>& values)
{
    if (left.count == 0 || right.count == 0) {
        return left.count == 0 && right.count != 0;
    }
    const std::size_t common = std::min(left.count, right.count);
    for (std::size_t n = 0; n < common; ++n) {
        const int compared = compareIgnoringCase(values[left.first + n], values[right.first + n]);
        if (compared != 0) {
            return compared < 0;
        }
    }
    return left.count < right.count;
}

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

// The attribute list of a search request for the names; empty (ask for
// every attribute: pass null) for none. Points into names.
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

// The first value of the sort attribute, whole.
std::string sortValue(const directory::EntryView& entry, const std::string& attribute)
{
    directory::BerElements values = valuesOf(entry, attribute);
    std::string_view first;
    return values.next(first) ? std::string(first) : std::string();
}

// One value among empty ones (the closing message has none): it follows
// them, as a value of a letter or digit does in every collation, and the
// empty ones keep their order. True when the values are keyed so.
bool keyLoneValue(std::vector<std::pair<std::string, LDAPMessage*>>& keyed)
{
    const auto isEmpty = [](const auto& value) { return value.first.empty(); };
    const auto lone = std::find_if_not(keyed.begin(), keyed.end(), isEmpty);
    if (lone == keyed.end()) {
        return true;
    }
    if (std::find_if_not(lone + 1, keyed.end(), isEmpty) != keyed.end() ||
        std::none_of(lone->first.begin(), lone->first.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
        return false;
    }
    lone->first = "\1";
    return true;
}

// Turns each value into its sort key. Values that the plain order sorts
// as the language's collation does (and a list of one, which has no
// order) are keyed without loading the collation.
void collate(const std::string& language, std::vector<std::pair<std::string, LDAPMessage*>>& keyed)
{
    if (keyLoneValue(keyed)) {
        return;
    }
    const bool plain = plain_order::covers(language) &&
                       std::all_of(keyed.begin(), keyed.end(),
                                   [](const auto& value) { return plain_order::isPlain(value.first); });
    if (plain) {
        for (auto& [value, message] : keyed) {
            value = plain_order::sortKey(value);
        }
        return;
    }
    const Collation collation(language);
    for (auto& [value, message] : keyed) {
        value = collation.sortKey(value);
    }
}

} // namespace

std::vector<std::string> attributesRead(const DomainSettings& settings, RenderMode mode)
{
    std::vector<std::string> names;
    if (mode != RenderMode::ResultRow || !settings.getIgnoreType().empty()) {
        return names;
    }
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        const FieldDefinition& field = settings.field(j);
        if (collectsField(field, mode)) {
            if (isOperational(field.attribute)) {
                return {};
            }
            addName(names, field.attribute);
        }
    }
    if (settings.getDisplayMapURL()) {
        const MapSettings& map = settings.map();
        for (const std::string* part : {&map.countryAttribute, &map.postalCodeAttribute, &map.stateAttribute,
                                        &map.cityAttribute, &map.streetAttribute}) {
            addName(names, *part);
        }
    }
    addName(names, settings.getSortResultsBy());
    return names;
}

DirectorySearch::DirectorySearch(const DomainSettings& settings, RenderMode mode,
                                 directory::ConnectionKeeper* keeper)
    : settings(settings), mode(mode), keeper(keeper),
      session(settings, SessionAction::Search, settings.getLdapServer())
{
}

DirectorySearch::~DirectorySearch()
{
    response.reset();
    order.clear();
    if (keeper != nullptr && keepable) {
        keeper->keep(directory::ConnectionKey::readIdentityOf(settings), session.release(),
                     settings.getLdapIdleClose());
    }
}

std::optional<SessionFailure> DirectorySearch::openFresh()
{
    const bool named = settings.getReadPassword();
    std::optional<SessionFailure> failed = session.open(named ? settings.getReadBindDn().c_str() : nullptr,
                                                        named ? settings.getReadBindPw().c_str() : nullptr);
    keepable = !failed;
    return failed;
}

std::optional<SessionFailure> DirectorySearch::open()
{
    if (keeper != nullptr) {
        if (LDAP* kept = keeper->take(directory::ConnectionKey::readIdentityOf(settings))) {
            session.adopt(kept);
            reused = true;
            keepable = true;
            return std::nullopt;
        }
    }
    return openFresh();
}

// An empty filter is no filter: the server answers it with a protocol
// error and drops the connection, and the client library never frees its
// notice of that, which would leak on every such search of a long-lived
// worker. The handle is given the result the server would give, so that
// the page and the log read the same, and the connection stays usable.
int DirectorySearch::refuseEmptyFilter()
{
    const int code = LDAP_PROTOCOL_ERROR;
    ldap_set_option(handle(), LDAP_OPT_RESULT_CODE, &code);
    ldap_set_option(handle(), LDAP_OPT_MATCHED_DN, nullptr);
    ldap_set_option(handle(), LDAP_OPT_DIAGNOSTIC_MESSAGE, nullptr);
    response.reset();
    return code;
}

int DirectorySearch::search(const std::string& filter, const ReadRequest& read)
{
    if (filter.empty()) {
        return refuseEmptyFilter();
    }
    std::vector<std::string> attributes = read.only ? std::vector<std::string>() : attributesRead(settings, mode);
    if (read.only || !attributes.empty()) {
        for (const std::string& name : read.attributes) {
            addName(attributes, name);
        }
    }
    std::vector<char*> attributeList = requestList(attributes);
    LDAPMessage* raw = nullptr;
    const int result = ldap_search_ext_s(handle(), settings.getSearchBase().c_str(), LDAP_SCOPE_SUBTREE,
                                         filter.c_str(), attributeList.empty() ? nullptr : attributeList.data(), 0,
                                         nullptr, nullptr, nullptr, read.sizeLimit > 0 ? read.sizeLimit : -1, &raw);
    response.reset(raw);
    // A connection that failed or timed out (whose answer may still come)
    // is not used again.
    keepable = keepable && result >= 0 && !isUnreachable(result);
    return result;
}

int DirectorySearch::run(const std::string& filter, const ReadRequest& read)
{
    int result = search(filter, read);
    if (reused && (result == LDAP_SERVER_DOWN || result == LDAP_CONNECT_ERROR)) {
        reused = false;
        if (!openFresh()) {
            result = search(filter, read);
        }
    }
    listAnswer();
    return result;
}

void DirectorySearch::listAnswer()
{
    order.clear();
    verdicts.clear();
    if (!response) {
        return;
    }
    // Sized once: a long answer's list would otherwise be copied as it
    // grows, beside the answer, at the worker's busiest moment.
    order.reserve(static_cast<std::size_t>(std::max(0, ldap_count_messages(handle(), response.get()))));
    for (LDAPMessage* message = ldap_first_message(handle(), response.get()); message != nullptr;
         message = ldap_next_message(handle(), message)) {
        order.push_back({message, directory::EntryView(handle(), message)});
    }
}

void DirectorySearch::keepMatches(const TextSearch& search)
{
    std::vector<AnswerMessage> kept;
    verdicts.clear();
    for (const AnswerMessage& message : order) {
        Verdict verdict = search.check(handle(), message.message);
        if (verdict.matches) {
            kept.push_back(message);
            verdicts.push_back(std::move(verdict));
        }
    }
    order = std::move(kept);
}

const Verdict& DirectorySearch::verdict(std::size_t n) const
{
    static const Verdict unchecked{true, {}};
    return n < verdicts.size() ? verdicts[n] : unchecked;
}

void DirectorySearch::sort(Ordering ordering)
{
    if (ordering == Ordering::Classic) {
        sortClassic();
        return;
    }
    std::vector<std::pair<std::string, LDAPMessage*>> keyed;
    for (const AnswerMessage& message : order) {
        keyed.emplace_back(sortValue(message.entry, settings.getSortResultsBy()), message.message);
    }
    collate(settings.pageLanguage(), keyed);
    std::vector<std::size_t> positions(keyed.size());
    for (std::size_t n = 0; n < positions.size(); ++n) {
        positions[n] = n;
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [&keyed](std::size_t left, std::size_t right) { return keyed[left].first < keyed[right].first; });
    std::vector<AnswerMessage> sorted;
    std::vector<Verdict> sortedVerdicts;
    for (std::size_t n = 0; n < positions.size(); ++n) {
        sorted.push_back(order[positions[n]]);
        if (!verdicts.empty()) {
            sortedVerdicts.push_back(std::move(verdicts[positions[n]]));
        }
    }
    order = std::move(sorted);
    verdicts = std::move(sortedVerdicts);
}

// The entries by their sort attribute's values, read where they stand in
// the answer; the other messages (the closing one, references) follow
// them in their order.
void DirectorySearch::sortClassic()
{
    std::vector<std::string_view> values;
    std::vector<ClassicKey> entries;
    std::vector<AnswerMessage> sorted;
    entries.reserve(order.size());
    values.reserve(order.size());
    sorted.reserve(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (ldap_msgtype(order[n].message) == LDAP_RES_SEARCH_ENTRY) {
            entries.push_back(classicKey(n, order[n].entry, settings.getSortResultsBy(), values));
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [&values](const ClassicKey& left, const ClassicKey& right) {
        return classicBefore(left, right, values);
    });
    for (const ClassicKey& entry : entries) {
        sorted.push_back(order[entry.message]);
    }
    for (const AnswerMessage& message : order) {
        if (ldap_msgtype(message.message) != LDAP_RES_SEARCH_ENTRY) {
            sorted.push_back(message);
        }
    }
    order = std::move(sorted);
}

void DirectorySearch::visit(const std::function<void(CollectedEntry&)>& each) const
{
    EntryCollector collector(settings, mode);
    // One entry's storage serves every message that the callback does not
    // take away.
    CollectedEntry entry;
    for (const AnswerMessage& message : order) {
        collector.collect(handle(), message.message, message.entry, entry);
        each(entry);
    }
}

SearchResponse DirectorySearch::takeResponse()
{
    order.clear();
    return std::move(response);
}

bool isUnreachable(int ldapResult)
{
    return ldapResult == LDAP_SERVER_DOWN || ldapResult == LDAP_CONNECT_ERROR || ldapResult == LDAP_TIMEOUT ||
           ldapResult == LDAP_UNAVAILABLE || ldapResult == LDAP_BUSY;
}

namespace {

Listing searchAndCollect(const DomainSettings& settings, const std::string& filter, const TextSearch* check,
                         RenderMode mode, Ordering ordering, const ReadRequest& read,
                         const std::function<void(const CollectedEntry&)>& each,
                         directory::ConnectionKeeper* keeper)
{
    Listing listing;
    DirectorySearch search(settings, mode, keeper);
    if (const std::optional<SessionFailure> failed = search.open()) {
        const bool bind = failed->stage == SessionFailure::Stage::Bind;
        listing.outcome = !bind || isUnreachable(failed->result) ? Outcome::Unreachable : Outcome::BindRefused;
        listing.ldapResult = bind ? failed->result : 0;
        listing.diagnostic = failed->diagnostic;
        return listing;
    }
    const int result = search.run(filter, read);
    listing.ldapResult = result;
    listing.sizeLimited = result == LDAP_SIZELIMIT_EXCEEDED;
    listing.partial = result == LDAP_PARTIAL_RESULTS;
    if (result != LDAP_SUCCESS && !listing.sizeLimited && !listing.partial) {
        listing.diagnostic = search.directory().diagnostic("ldap_search");
        listing.outcome = isUnreachable(result) ? Outcome::Unreachable : Outcome::SearchFailed;
        return listing;
    }
    // The collation's order costs a sort key for each entry: only the
    // entries that pass the check are sorted. The classic order sorts the
    // library's whole answer, so the check follows it.
    const bool checkFirst = ordering == Ordering::Collation;
    if (check != nullptr && checkFirst) {
        search.keepMatches(*check);
    }
    search.sort(ordering);
    if (check != nullptr && !checkFirst) {
        search.keepMatches(*check);
    }
    std::size_t position = 0;
    search.visit([&](CollectedEntry& entry) {
        const Verdict& verdict = search.verdict(position++);
        if (each) {
            each(entry);
        }
        if (entry.dropped || entry.key().value.empty()) {
            return;
        }
        listing.entries.push_back(ListedEntry{std::move(entry), verdict.foldedTexts});
    });
    listing.response = search.takeResponse();
    return listing;
}

} // namespace

Listing collectListing(const DomainSettings& settings, const std::string& filter, RenderMode mode, Ordering ordering,
                       const std::function<void(const CollectedEntry&)>& each,
                       directory::ConnectionKeeper* keeper)
{
    return searchAndCollect(settings, filter, nullptr, mode, ordering, ReadRequest(), each, keeper);
}

Listing collectListing(const DomainSettings& settings, const TextSearch& search, RenderMode mode, Ordering ordering,
                       const ReadRequest& read, const std::function<void(const CollectedEntry&)>& each,
                       directory::ConnectionKeeper* keeper)
{
    ReadRequest withChecked = read;
    for (const std::string& name : search.attributesChecked()) {
        withChecked.attributes.push_back(name);
    }
    const TextSearch* check = search.attributesChecked().empty() ? nullptr : &search;
    return searchAndCollect(settings, search.filter(), check, mode, ordering, withChecked, each, keeper);
}
