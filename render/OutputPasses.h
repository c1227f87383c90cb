// The output pass of each render mode, given the entry's collected values.
#pragma once

#include "render/EntryValues.h"

class Request;

void writeResultRow(const Request& request, const CollectedEntry& entry);
void writeVcard(const Request& request, const CollectedEntry& entry, const std::string& photo);
// The first JPEG value of the domain's VcardPhoto attribute; empty when
// there is none or the directive is off.
std::string vcardPhoto(const Request& request, LDAP* session, LDAPMessage* message);
void writeModifyForm(const Request& request, const CollectedEntry& entry);
void writeInformationBlock(const Request& request, const CollectedEntry& entry);
