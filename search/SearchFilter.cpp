#include "search/SearchFilter.h"

#include "text/PlainText.h"
#include "config/DomainSettings.h"
#include "directory/LdapEscape.h"

namespace {

std::string filterOpening(const FilterSettings& s)
{
    if (!s.addFilter.empty()) {
        return "(&(" + std::string(s.addFilter) + ")(";
    }
    if (!s.filterPrefix.empty()) {
        return (s.filterSuffix.empty() ? "(&(" : "(&(&(") + std::string(s.filterPrefix) + ")(";
    }
    return s.filterSuffix.empty() ? "" : "(&(";
}

std::string filterClosing(const FilterSettings& s)
{
    if (!s.addFilter.empty() || (s.filterSuffix.empty() && !s.filterPrefix.empty())) {
        return "))";
    }
    if (s.filterSuffix.empty()) {
        return "";
    }
    return (s.filterPrefix.empty() ? ")(" : "))(") + std::string(s.filterSuffix) + "))";
}

} // namespace

FilterSettings filterSettingsOf(const DomainSettings& settings)
{
    return {settings.getAddFilter(), settings.getFilterPrefix(), settings.getFilterSuffix()};
}

const FieldDefinition* searchField(const DomainSettings& settings, const std::string& option)
{
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        if (settings.field(j).searchOption == option) {
            return &settings.field(j);
        }
    }
    return nullptr;
}

std::string searchTerm(const FieldDefinition& field, std::string searchText)
{
    trimBlanks(searchText);
    std::string value;
    if (searchText == "*" || searchText.empty()) {
        value = searchText;
    } else {
        value = (field.leadingWildcard ? "*" : "") + escapeFilterValue(searchText, true) +
                (field.trailingWildcard ? "*" : "");
    }
    return field.attribute + "=" + value;
}

std::string buildSearchFilter(const FilterSettings& filterSettings, const FieldDefinition* field,
                              const std::string& searchText)
{
    std::string filter = filterOpening(filterSettings);
    if (field != nullptr) {
        filter += searchTerm(*field, searchText);
    }
    return filter + filterClosing(filterSettings);
}
