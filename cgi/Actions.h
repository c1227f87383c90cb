// Every operation that writes to the response. The class holds no data;
// the dispatcher calls the operations of its one global instance. Each
// returns an int that the caller ignores.
#pragma once

#include <string>

#include <cgicc/FormEntry.h>

#include "render/RenderMode.h"
#include "directory/Ldap.h"

class Actions {
public:
    // Page frame.
    int writePageHeader(const std::string& pageType, const std::string& title, const std::string& pageId);
    int writePageFooter(const std::string& pageType);
    int writeErrorPage(const std::string& message);

    // Search and listing.
    int searchEntries(const cgicc::FormEntry& searchfor);
    int listEntries(const std::string& server, RenderMode mode, const std::string& filter);
    int renderEntry(RenderMode mode, LDAP* session, LDAPMessage* message);

    // Pages of one entry.
    int showInformation(const cgicc::FormEntry& info);
    int sendVcard(const cgicc::FormEntry& vcard);
    int showModifyForm(const cgicc::FormEntry& createupdateform);

    // Directory changes.
    int updateEntry(const cgicc::FormEntry& entrydn);
    int addEntry();
    int confirmDeletion(const cgicc::FormEntry& createdeleteform);
    int deleteEntry(const cgicc::FormEntry& delentry);
};
