// The result listing: one directory search whose entries are rendered in
// the caller's mode, sorted; on full HTML result pages with the table
// around the rows.
#pragma once

#include <string>

#include "render/RenderMode.h"

class Request;

// Returns 0, or -1 after the page's report when the search failed.
int listEntries(const Request& request, const std::string& server, RenderMode mode, const std::string& filter);
