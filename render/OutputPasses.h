// The output pass of each render mode, given the entry's collected values.
#pragma once

#include "render/EntryValues.h"

class Request;

void writeResultRow(const Request& request, const CollectedEntry& entry);
void writeVcard(const Request& request, const CollectedEntry& entry);
void writeModifyForm(const Request& request, const CollectedEntry& entry);
void writeInformationBlock(const Request& request, const CollectedEntry& entry);
