// The modify form of an entry.

#include "cgi/Actions.h"
#include "render/OutputPasses.h"

void writeModifyForm(const CollectedEntry&) {}

int Actions::showModifyForm(const cgicc::FormEntry&) { return 0; }
