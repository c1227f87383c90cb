/*
 * Finds out which attribute held a value the server refused, and which syntax the schema gives an
 * attribute. The first is done by parsing the handle's diagnostic text alone; the second sends two
 * base searches, one to the root entry for the subschema's DN and one to that entry for its
 * attribute types. Those searches replace the handle's last result, so the refused attribute has
 * to be asked for first.
 */
#include "directory/AttributeSyntax.h"

#include <ldap_schema.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "directory/LdapReport.h"

namespace directory {

namespace {

struct AttributeTypeFree {
    void operator()(LDAPAttributeType* type) const { ldap_attributetype_free(type); }
};
using AttributeType = std::unique_ptr<LDAPAttributeType, AttributeTypeFree>;

// The values of one attribute of the single entry at base.
std::vector<std::string> baseValues(LDAP* ldap, const std::string& base, const char* attribute)
{
    // The library takes a list of writable strings, so the name is copied; the buffer holds 63
    // characters and the terminator.
    char name[64];
    std::snprintf(name, sizeof name, "%s", attribute);
    char* attributes[] = {name, nullptr};
    LDAPMessage* raw = nullptr;
    const int result = ldap_search_ext_s(ldap, base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                                         nullptr, nullptr, nullptr, 1, &raw);
    const SearchResponse response(raw);
    std::vector<std::string> values;
    // A failed search and a missing entry both give an empty list, which callers treat as "not
    // known".
    LDAPMessage* entry = result == LDAP_SUCCESS ? ldap_first_entry(ldap, response.get()) : nullptr;
    if (entry == nullptr) {
        return values;
    }
    const ValueArray found(ldap_get_values_len(ldap, entry, attribute));
    for (int i = 0; found && found.get()[i] != nullptr; ++i) {
        values.emplace_back(found.get()[i]->bv_val, found.get()[i]->bv_len);
    }
    return values;
}

bool hasName(const LDAPAttributeType& type, const std::string& name)
{
    // Names match in any letter case, while the numeric OID must match exactly.
    for (char** each = type.at_names; each != nullptr && *each != nullptr; ++each) {
        if (strcasecmp(*each, name.c_str()) == 0) {
            return true;
        }
    }
    return type.at_oid != nullptr && name == type.at_oid;
}

AttributeType typeNamed(const std::vector<std::string>& definitions, const std::string& name)
{
    // A definition that the library cannot parse gives a null type and is passed over, so it does
    // not hide the later ones.
    for (const std::string& definition : definitions) {
        int code = 0;
        const char* error = nullptr;
        AttributeType type(ldap_str2attributetype(definition.c_str(), &code, &error, LDAP_SCHEMA_ALLOW_ALL));
        if (type && hasName(*type, name)) {
            return type;
        }
    }
    return nullptr;
}

} // namespace

std::string attributeOfInvalidValue(LDAP* ldap)
{
    const std::string said = diagnosticMessage(ldap);
    const std::size_t colon = said.find(':');
    if (colon == std::string::npos || colon == 0 || said.find("invalid", colon) == std::string::npos) {
        return std::string();
    }
    const std::string name = said.substr(0, colon);
    // The text before the colon must look like an attribute name or OID: "c: value #0 invalid per
    // syntax" gives "c", while a space before the colon gives nothing.
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != ';') {
            return std::string();
        }
    }
    // "userCertificate;binary" becomes "userCertificate"; without a semicolon, find returns npos
    // and the whole name stays.
    return name.substr(0, name.find(';')); // without its options
}

std::string attributeSyntax(LDAP* ldap, const std::string& attribute)
{
    const std::vector<std::string> subschema = baseValues(ldap, std::string(), "subschemaSubentry");
    const std::vector<std::string> definitions =
        baseValues(ldap, subschema.empty() ? std::string("cn=Subschema") : subschema.front(), "attributeTypes");
    std::string name = attribute;
    // A bound on the chain of supertypes, should a schema ever loop.
    for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
        const AttributeType type = typeNamed(definitions, name);
        if (!type) {
            return std::string();
        }
        if (type->at_syntax_oid != nullptr) {
            return type->at_syntax_oid;
        }
        // A type without its own syntax inherits that of its supertype, given by name or OID, and
        // typeNamed finds either. Without a supertype the name becomes empty and ends the loop.
        name = type->at_sup_oid != nullptr ? type->at_sup_oid : "";
    }
    return std::string();
}

} // namespace directory
