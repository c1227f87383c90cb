// Finding people however they type, on the Html5 pages: the search that a
// request's option and text ask for, the suggestions while typing (JSON)
// with the script that shows them, and the downloads of a whole result
// list (a vCard file of every entry, a CSV table for spreadsheets).
#pragma once

#include <optional>
#include <string>

#include "search/TextSearch.h"

class DomainSettings;

namespace html5 {

struct PageContext;

// The script of the suggestions, compiled in from html5/suggest.js.
extern const char* const kSuggestScript;

// The most suggestions one answer gives.
constexpr int kSuggestionCount = 8;

// The quick search for its option (when QuickSearch names attributes) or
// the search of the field whose option it is; nothing for another option.
std::optional<TextSearch> requestedSearch(const DomainSettings& settings, const std::string& option,
                                          const std::string& text);

// The names that match the text typed so far, as JSON.
void suggestionsAnswer(const PageContext& context, const std::string& text);
// The script of the program's own address that the pages name.
void scriptAnswer(const PageContext& context, const std::string& name);
// Every entry of the request's search as one file: "vcard" or "csv".
void exportAnswer(const PageContext& context, const std::string& format);

// One cell of a CSV table (RFC 4180): quoted, quotes doubled, and a
// cell that a spreadsheet would take for a formula (its first character
// "=", "+", "-", "@", tab or carriage return) behind an apostrophe.
std::string csvCell(const std::string& value);

} // namespace html5
