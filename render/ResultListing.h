// The entries of the one search, written by the classic page types.
#pragma once

#include <string>
#include <vector>

#include "search/EntryValues.h"
#include "search/RenderMode.h"
#include "search/TextSearch.h"

class Page;
class ResultRows;

// Writes one collected entry in the mode. 0 when it was an entry that was
// written (or one without a key value, or the answer's closing message),
// -1 when the entry holds the IgnoreType value and is left out.
// A result row goes through rows, the page's row writer, when given.
int renderEntry(const Page& request, RenderMode mode, const CollectedEntry& entry, ResultRows* rows = nullptr);

// The vCard file of the key: its headers, then the card of each entry
// (messages of a search in the classic order, as renderEntry takes them).
// The extra header lines ("Name: value\n") follow the card's own.
void sendVcardFile(Page& request, const std::string& key, const std::vector<CollectedEntry>& entries,
                   const std::string& extraHeaders = std::string());

// The header line "Content-Disposition: attachment" naming the file by
// the name and extension (".vcf"), as a plain ASCII name and in UTF-8.
std::string attachmentHeader(const std::string& name, const std::string& extension);

// Searches with the filter and writes every entry in the mode, in the
// classic order. Returns 0, or -1 after the page's report when the search
// failed.
int listEntries(const Page& request, RenderMode mode, const std::string& filter);
// The same for a search of text, whose check the entries found must pass
// (accents folded, telephone numbers by their digits).
int listEntries(const Page& request, RenderMode mode, const TextSearch& search);
