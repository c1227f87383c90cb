// The information page of an entry.

#include "cgi/Actions.h"
#include "render/OutputPasses.h"

void writeInformationBlock(const CollectedEntry&) {}

int Actions::showInformation(const cgicc::FormEntry&) { return 0; }
