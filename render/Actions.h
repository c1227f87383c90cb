// The actions whose pages only read the directory, one per action key of
// the dispatch table. Each writes one complete response.
#pragma once

#include <cgicc/FormEntry.h>

class Page;

void searchEntries(Page& request, const cgicc::FormEntry& searchfor);
// A WML domain's answer to a request that names the domain alone.
void showSearchCard(Page& request);
void showInformation(Page& request, const cgicc::FormEntry& info);
void sendVcard(Page& request, const cgicc::FormEntry& vcard);
void showModifyForm(Page& request, const cgicc::FormEntry& createupdateform);
