// The output pass of each render mode, given the entry's collected values.
#pragma once

#include "render/EntryValues.h"

void writeResultRow(const CollectedEntry& entry);
void writeVcard(const CollectedEntry& entry);
void writeModifyForm(const CollectedEntry& entry);
void writeInformationBlock(const CollectedEntry& entry);
