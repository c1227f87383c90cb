// The handlers that the dispatch table names, one per action key. Each
// writes one complete response for the request; each lives with the layer
// whose work it does.
#pragma once

#include <cgicc/FormEntry.h>

class Request;

// search/
void searchEntries(Request& request, const cgicc::FormEntry& searchfor);
// A WML domain's answer to a request that names the domain alone.
void showSearchCard(Request& request);

// render/
void showInformation(Request& request, const cgicc::FormEntry& info);
void sendVcard(Request& request, const cgicc::FormEntry& vcard);
void showModifyForm(Request& request, const cgicc::FormEntry& createupdateform);

// update/
void updateEntry(Request& request, const cgicc::FormEntry& entrydn);
void addEntry(Request& request, const cgicc::FormEntry& adddn);
void confirmDeletion(Request& request, const cgicc::FormEntry& createdeleteform);
void deleteEntry(Request& request, const cgicc::FormEntry& delentry);
