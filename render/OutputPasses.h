// The output pass of each render mode, given the entry's collected values.
#pragma once

#include "render/EntryValues.h"

class Page;

void writeResultRow(const Page& request, const CollectedEntry& entry);
void writeVcard(const Page& request, const CollectedEntry& entry);
void writeModifyForm(const Page& request, const CollectedEntry& entry);
void writeInformationBlock(const Page& request, const CollectedEntry& entry);
