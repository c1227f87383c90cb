// The two-step deletion of an entry: confirmation form, then deletion.

#include "cgi/Actions.h"

int Actions::confirmDeletion(const cgicc::FormEntry&) { return 0; }

int Actions::deleteEntry(const cgicc::FormEntry&) { return 0; }
