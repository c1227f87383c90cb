// The actions that change the directory, one per action key of the
// dispatch table. Each writes one complete response.
#pragma once

#include <cgicc/FormEntry.h>

class Page;

void updateEntry(Page& request, const cgicc::FormEntry& entrydn);
void addEntry(Page& request, const cgicc::FormEntry& adddn);
void confirmDeletion(Page& request, const cgicc::FormEntry& createdeleteform);
void deleteEntry(Page& request, const cgicc::FormEntry& delentry);
