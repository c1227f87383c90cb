// The result listing: one directory search whose entries are rendered in
// the caller's mode, sorted; on full HTML result pages with the table
// around the rows.
#pragma once

#include <string>
#include <vector>

#include "render/RenderMode.h"

class Page;

// The attributes a result list reads from its entries: those of the fields
// its rows collect, the address parts of the map link and the sort
// attribute. Empty, which asks for every attribute, where more may count:
// while IgnoreType is set (any attribute may hold that value), for the
// pages of one entry, and while a field names an operational attribute.
std::vector<std::string> attributesRead(const Page& request, RenderMode mode);

// The attribute list of a search request for the names; empty (ask for
// every attribute: pass null) for none. Points into names.
std::vector<char*> requestList(std::vector<std::string>& names);

// Returns 0, or -1 after the page's report when the search failed.
int listEntries(const Page& request, const std::string& server, RenderMode mode, const std::string& filter);
