// The directory search behind the Html5 pages: the entries of a filter,
// collected and sorted in the collation order of the domain's language,
// with what the directory answered. Nothing is written to the page here;
// the pages decide what to show and with which status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/EntryValues.h"
#include "render/RenderMode.h"

class Page;

namespace html5 {

struct ListedEntry {
    CollectedEntry entry;
    std::optional<std::string> mapUrl; // the entry's map link, when DisplayMapURL gives one
};

// How the search went.
enum class Outcome {
    Found,            // the search ran (it may have found nothing)
    Unreachable,      // no connection, or the server did not answer in time
    BindRefused,      // the read identity was refused
    SearchFailed,     // the directory refused the search
};

struct Listing {
    Outcome outcome = Outcome::Found;
    int ldapResult = 0;       // the library's code for the failure
    bool sizeLimited = false; // the directory's size limit cut the answer
    bool partial = false;     // the directory returned partial results only
    std::vector<ListedEntry> entries; // without dropped entries and the closing message
};

// Searches below SearchBase with the read identity, as the listing of the
// other page types does, and sorts by the SortResultsBy attribute in the
// collation of HtmlLang (ties keep the directory's order).
Listing searchDirectory(const Page& request, const std::string& filter, RenderMode mode);

// True for library codes that mean the server was not reached or did not
// answer in time.
bool isUnreachable(int ldapResult);

} // namespace html5
