/*
 * Builds an LDAP filter string by setting the term for one field and the searched text between an
 * opening and a closing derived from the domain's filter settings. buildSearchFilter runs the
 * whole path: searchTerm cleans and escapes the text, then filterAround encloses the result. The
 * opening and closing are chosen separately from the same settings, so their cases must stay in
 * step for the parentheses to balance.
 */
#include "search/SearchFilter.h"

#include "text/PlainText.h"
#include "config/DomainSettings.h"
#include "directory/LdapEscape.h"

namespace {

// Leaves the parenthesis before the term open for filterClosing to close. With prefix P, suffix S
// and term T the two give "(&(&(P)(T))(S))"; with P alone "(&(P)(T))", with S alone "(&(T)(S))".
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
    // AddFilter and a lone prefix both leave two parentheses open. AddFilter is tested first, as
    // in the opening, so that a suffix set beside it is ignored in both.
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
    // The result holds views, not copies, so it must not outlive the text it was made from.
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

namespace {

// Two "*" side by side make the filter invalid: every run becomes one.
void collapseWildcardRuns(std::string& text)
{
    // Compacts in place: kept never passes i, so no character is overwritten before it is read.
    // "a**b***" becomes "a*b*".
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '*' || kept == 0 || text[kept - 1] != '*') {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
}

} // namespace

std::string searchTerm(const FieldDefinition& field, std::string searchText)
{
    // Trimming and collapsing come before the test below, so that " ** " counts as "*" alone and
    // gets no further wildcards from the field.
    trimBlanks(searchText);
    collapseWildcardRuns(searchText);
    std::string value;
    if (searchText == "*" || searchText.empty()) {
        value = searchText;
    } else {
        // A "*" typed at an edge already stands where the field adds its own.
        const bool leading = field.leadingWildcard && searchText.front() != '*';
        const bool trailing = field.trailingWildcard && searchText.back() != '*';
        // With both field wildcards set, "smith" becomes "*smith*", and so does "smith*", whose
        // own star serves as the trailing one.
        value = (leading ? "*" : "") + escapeFilterValue(searchText, true) + (trailing ? "*" : "");
    }
    return field.attribute + "=" + value;
}

std::string filterAround(const FilterSettings& filterSettings, const std::string& term)
{
    const std::string opening = filterOpening(filterSettings);
    // The library reads a filter without parentheses as one item only.
    if (opening.empty() && !term.empty() && std::string_view("&|!").find(term.front()) != std::string_view::npos) {
        // An empty opening means that no filter setting is given, so there is no closing to add
        // either: "&(a=1)(b=2)" becomes "(&(a=1)(b=2))".
        return "(" + term + ")";
    }
    return opening + term + filterClosing(filterSettings);
}

std::string buildSearchFilter(const FilterSettings& filterSettings, const FieldDefinition* field,
                              const std::string& searchText)
{
    return filterAround(filterSettings, field != nullptr ? searchTerm(*field, searchText) : std::string());
}
