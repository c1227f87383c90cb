// What a search asks for: a filter for the directory and, where the
// directory's own matching cannot decide, a check of every entry the
// filter finds. It searches one field as the search form always did, or
// every word of the text over several attributes at once (the quick
// search); letters match without regard to accents where the domain folds
// them, and telephone numbers by their digits, whatever stands between.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/Records.h"
#include "directory/Ldap.h"

class DomainSettings;
class FoldedMatcher;

// How an entry that the filter found stands to the text.
struct Verdict {
    bool matches = false;
    // The parts of the entry's values that matched a word only without
    // regard to accents, as stored: "Bergström" for "Bergstrom".
    std::vector<std::string> foldedTexts;
};

class TextSearch {
public:
    // The most words of a quick search: later words are left out, so that
    // a pasted paragraph cannot make a filter of any size.
    static constexpr std::size_t kMaxWords = 8;

    // The search of one field, with the field's wildcards.
    TextSearch(const DomainSettings& settings, const FieldDefinition& field, const std::string& text);
    // The search of every word of the text, each at the start of a word of
    // a value of one of the attributes.
    TextSearch(const DomainSettings& settings, const std::vector<std::string>& attributes, const std::string& text);
    ~TextSearch();
    TextSearch(TextSearch&&) noexcept;

    // The whole filter, the domain's filter settings around the search.
    const std::string& filter() const { return filter_; }
    // The attributes the check reads; empty when the filter decides alone.
    const std::vector<std::string>& attributesChecked() const { return checked_; }
    // Whether the entry found by the filter matches the text.
    Verdict check(LDAP* session, LDAPMessage* message) const;

    // How the request searches for one word or the field's text.
    struct Term;

private:
    void finish(const DomainSettings& settings);

    std::vector<Term> terms_;
    std::string filter_;
    std::vector<std::string> checked_;
    std::unique_ptr<FoldedMatcher> folded_; // made when a folded search runs
};

// The attribute names of a list directive, separated by blanks.
std::vector<std::string> attributeNames(const std::string& list);

// The words of a quick search's text: split at blanks and commas, at most
// TextSearch::kMaxWords; a text of digits and the signs of telephone
// numbers alone ("+1 (503) 555-0101") is one word.
std::vector<std::string> searchWords(const std::string& text);
