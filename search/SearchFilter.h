// The LDAP filter of a search form: the domain's filter settings around the
// term for the chosen field and the searched text.
#pragma once

#include <string>
#include <string_view>

#include "config/Records.h"

class DomainSettings;

// The filter settings of a domain. AddFilter, when given, wins over
// FilterPrefix and FilterSuffix.
struct FilterSettings {
    std::string_view addFilter;
    std::string_view filterPrefix;
    std::string_view filterSuffix;
};

FilterSettings filterSettingsOf(const DomainSettings& settings);

// The first field whose search option equals the option exactly, or null.
const FieldDefinition* searchField(const DomainSettings& settings, const std::string& option);

// The term "attribute=value" for the searched text: blanks trimmed, filter
// specials escaped with "*" kept as a wildcard, and the field's wildcards
// around the text unless it is empty or "*" alone.
std::string searchTerm(const FieldDefinition& field, std::string searchText);

// The settings' opening, the term ("attr=value", or a filter without its
// outer parentheses) and the settings' closing.
std::string filterAround(const FilterSettings& filterSettings, const std::string& term);

// The whole filter: the settings' opening, the term of the field (none when
// field is null) and the settings' closing. The filter settings go in as
// they are; only the searched text is escaped.
std::string buildSearchFilter(const FilterSettings& filterSettings, const FieldDefinition* field,
                              const std::string& searchText);
