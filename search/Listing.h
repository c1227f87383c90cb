// The one directory search behind every page that reads entries (result
// list, information page, modify form, vCard) on every page type: below
// SearchBase with the read identity, asking for what the mode reads, in
// the order the caller names. Each message of the answer is collected and
// handed on in turn, so that a long list is never held twice; nothing is
// written to the page here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "directory/ConnectionKeeper.h"
#include "directory/DirectorySession.h"
#include "directory/EntryReader.h"
#include "search/EntryValues.h"
#include "search/RenderMode.h"
#include "search/TextSearch.h"

class DomainSettings;

// The order of the entries: by the SortResultsBy attribute, either
// ignoring letter case byte by byte (the classic page types) or in the
// collation of HtmlLang (Html5); ties keep the directory's order.
enum class Ordering { Classic, Collation };

// What a search reads beyond what its mode reads, and how many entries.
struct ReadRequest {
    std::vector<std::string> attributes; // read as well (all are read where the mode reads all)
    bool only = false;                   // read these attributes alone
    int sizeLimit = 0;                   // at most this many entries (0: the directory's limit)
};

class DirectorySearch {
public:
    // With a keeper (a FastCGI worker's), the search reads through a
    // connection kept from an earlier request for the same read identity
    // and hands its own back at the end, unless it failed.
    DirectorySearch(const DomainSettings& settings, RenderMode mode,
                    directory::ConnectionKeeper* keeper = nullptr);
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Connects and binds with the read identity (or anonymously).
    std::optional<SessionFailure> open();
    // Searches with the filter; the library's result code. A kept
    // connection that turns out lost is replaced once and the search
    // sent again.
    int run(const std::string& filter, const ReadRequest& read = {});
    // Orders the answer (which cannot fail: the values are read where they
    // stand). The collation orders the entries kept so far, verdicts
    // alongside; the classic order sorts the whole answer again, so it
    // comes before keepMatches.
    void sort(Ordering ordering);
    // Leaves out the entries that the search's check turns down; the
    // verdict of each one kept stays beside it.
    void keepMatches(const TextSearch& search);
    // The verdict of the nth message of the order (nothing folded where
    // no check ran).
    const Verdict& verdict(std::size_t n) const;
    // Collects each message of the answer in order, the closing message
    // and dropped entries included, and hands it to each.
    void visit(const std::function<void(CollectedEntry&)>& each) const;
    // The answer, for the entries collected from it to outlive the search.
    SearchResponse takeResponse();

    LDAP* handle() const { return session.handle(); }
    const DirectorySession& directory() const { return session; }

private:
    std::optional<SessionFailure> openFresh();
    int search(const std::string& filter, const ReadRequest& read);
    // The answer's messages in the directory's order, none checked.
    void listAnswer();
    void sortClassic();
    int refuseEmptyFilter();

    const DomainSettings& settings;
    RenderMode mode;
    directory::ConnectionKeeper* keeper;
    // Whether the session works with a kept connection, and whether it may
    // be kept after this search.
    bool reused = false;
    bool keepable = false;
    DirectorySession session;
    SearchResponse response;
    // A message of the answer with where its entry stands in it, read once
    // for the sort and the collection.
    struct AnswerMessage {
        LDAPMessage* message;
        directory::EntryView entry;
    };
    std::vector<AnswerMessage> order;
    std::vector<Verdict> verdicts; // beside order, once checked
};

struct ListedEntry {
    CollectedEntry entry;
    std::vector<std::string> foldedTexts; // what matched only without regard to accents
};

// How a search went.
enum class Outcome {
    Found,        // the search ran (it may have found nothing)
    Unreachable,  // no connection, or the server did not answer in time
    BindRefused,  // the read identity was refused
    SearchFailed, // the directory refused the search
};

struct Listing {
    Outcome outcome = Outcome::Found;
    int ldapResult = 0;       // the library's code for the failure
    bool sizeLimited = false; // the directory's size limit cut the answer
    bool partial = false;     // the directory returned partial results only
    std::vector<ListedEntry> entries; // without dropped entries and the closing message
    // The answer the entries' values stand in, for as long as they are kept.
    SearchResponse response;
    // The failed session or search, as the error log shows it.
    std::string diagnostic;
};

// The whole answer of one search, collected. Every collected message, the
// closing one and dropped entries included, also goes to each when given.
Listing collectListing(const DomainSettings& settings, const std::string& filter, RenderMode mode, Ordering ordering,
                       const std::function<void(const CollectedEntry&)>& each = nullptr,
                       directory::ConnectionKeeper* keeper = nullptr);

// The same for a search of text, whose check the entries found must pass.
Listing collectListing(const DomainSettings& settings, const TextSearch& search, RenderMode mode, Ordering ordering,
                       const ReadRequest& read = {},
                       const std::function<void(const CollectedEntry&)>& each = nullptr,
                       directory::ConnectionKeeper* keeper = nullptr);

// True for library codes that mean the server was not reached or did not
// answer in time.
bool isUnreachable(int ldapResult);

// The attributes a result list reads from its entries: those of the fields
// its rows collect, the address parts of the map link and the sort
// attribute. Empty, which asks for every attribute, where more may count:
// while IgnoreType is set (any attribute may hold that value), for the
// pages of one entry, and while a field names an operational attribute.
std::vector<std::string> attributesRead(const DomainSettings& settings, RenderMode mode);
