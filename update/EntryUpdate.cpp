// The update of an entry from a submitted modify form, with the trigger.

#include "cgi/Actions.h"

int Actions::updateEntry(const cgicc::FormEntry&) { return 0; }
