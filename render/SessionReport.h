// The report of a directory session that could not be opened, in the
// words of the classic page types: what the page shows depends on the
// action and the page type; the diagnostic always goes to the error log.
#pragma once

#include "directory/DirectorySession.h"

class Page;

void writeSessionFailure(const Page& request, SessionAction action, const SessionFailure& failure);

// The diagnostic alone, for pages that say it in words of their own.
void logSessionFailure(const SessionFailure& failure);
