// The vCard download of an entry.

#include "cgi/Actions.h"
#include "render/OutputPasses.h"

void writeVcard(const CollectedEntry&) {}

int Actions::sendVcard(const cgicc::FormEntry&) { return 0; }
