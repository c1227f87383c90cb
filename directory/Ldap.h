// The directory client library, with its synchronous calls, and small
// owners for what it hands out so that no path leaks or frees twice.
#pragma once

#define LDAP_DEPRECATED 1
#include <lber.h>
#include <ldap.h>

#include <memory>

// A search response chain, released with ldap_msgfree.
struct MessageRelease {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using SearchResponse = std::unique_ptr<LDAPMessage, MessageRelease>;

// The value array of one attribute, released with ber_bvecfree.
struct ValuesRelease {
    void operator()(berval** values) const { ber_bvecfree(values); }
};
using ValueArray = std::unique_ptr<berval*, ValuesRelease>;

// A text the library allocated (a DN, an attribute name).
struct MemRelease {
    void operator()(char* text) const { ldap_memfree(text); }
};
using LdapText = std::unique_ptr<char, MemRelease>;

// The cursor of an entry's walk (ldap_get_dn_ber), released with ber_free
// without its buffer, which belongs to the message.
struct BerRelease {
    void operator()(BerElement* element) const { ber_free(element, 0); }
};
using AttributeCursor = std::unique_ptr<BerElement, BerRelease>;

