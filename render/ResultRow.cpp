// The result row of one entry in the search result list.

#include "render/OutputPasses.h"

void writeResultRow(const CollectedEntry&) {}
