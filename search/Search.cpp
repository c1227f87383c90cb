// The search action: the filter from the search form, the listing framed
// by the page.

#include "cgi/Actions.h"

int Actions::searchEntries(const cgicc::FormEntry&) { return 0; }
