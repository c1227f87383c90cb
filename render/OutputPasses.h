// The output pass of each render mode, given the entry's collected values.
#pragma once

#include "search/EntryValues.h"

class Page;

void writeVcard(const Page& request, const CollectedEntry& entry);
void writeModifyForm(const Page& request, const CollectedEntry& entry);
void writeInformationBlock(const Page& request, const CollectedEntry& entry);

// The entry's name heading (positions 1 to N), escaped for markup. The
// result row shows position 1 alone when N is 0; the other pages show none.
std::string nameHeading(const Page& request, const CollectedEntry& entry, RenderMode mode);
void appendNameHeading(std::string& out, const Page& request, const CollectedEntry& entry, RenderMode mode);
