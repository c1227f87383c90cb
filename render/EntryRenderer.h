// One message of a search response rendered in the caller's mode.
#pragma once

#include "directory/Ldap.h"
#include "render/RenderMode.h"

class Page;

// 0 when the message was an entry that was written (or one without a key
// value), -1 when the entry holds the IgnoreType value and is left out.
int renderEntry(const Page& request, RenderMode mode, LDAP* session, LDAPMessage* message);
