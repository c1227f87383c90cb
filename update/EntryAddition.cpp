// The addition of an entry from the administrator's add form.

#include "cgi/Actions.h"

int Actions::addEntry() { return 0; }
