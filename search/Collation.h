// The alphabetical order of a language, for sorting result lists the way
// their readers expect: "Åkesson" after "Zetterlund" in Swedish, "Ñúñez"
// after "Nuñez" and before "Ortega" in Spanish, both among the A and N
// names in English.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Collation {
public:
    // language is a language tag such as "sv", "es-MX" or "EN" (any letter
    // case); an empty or unknown tag orders by the languages' common rules.
    explicit Collation(const std::string& language);
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // A byte string whose plain byte order is the language's order of the
    // UTF-8 texts; compare keys when sorting many texts. Bytes that are not
    // UTF-8 order as replacement characters.
    std::string sortKey(std::string_view utf8) const;

    bool less(std::string_view left, std::string_view right) const { return sortKey(left) < sortKey(right); }

private:
    struct Rules; // the collator of the language
    std::unique_ptr<Rules> rules;
};

// A byte range [start, end) of a UTF-8 text.
struct TextSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Finds a text inside another without regard to accents and letter case
// ("ß" as "ss"), at the primary strength of the languages' common rules,
// which no language's own alphabet changes: "bergstrom" occurs in
// "Bergström", "burg" in "Bürger", and neither in "Berg".
class FoldedMatcher {
public:
    FoldedMatcher();
    ~FoldedMatcher();
    FoldedMatcher(const FoldedMatcher&) = delete;
    FoldedMatcher& operator=(const FoldedMatcher&) = delete;

    // False where ICU could not be loaded: find() then finds nothing.
    bool available() const;
    // Every place of the text where the pattern occurs, in order.
    std::vector<TextSpan> find(std::string_view pattern, std::string_view text) const;

private:
    struct Rules;
    std::unique_ptr<Rules> rules;
};

// The order that the collations of most Latin-script languages give texts
// of printable ASCII alone, known without loading ICU: spaces, then
// punctuation and symbols in a fixed order, digits, then the letters with
// letter case ignored; texts equal but for letter case put lower case
// first. A result list whose keys are all such texts sorts with it in
// the order the collation would give, at no start-up cost.
namespace plain_order {

// True for a language whose collation orders printable ASCII so: no
// tailoring of these letters (such as Danish "aa", Czech "ch", Turkish
// dotless i, upper case first) and no options in the tag.
bool covers(const std::string& language);

// The languages covered (primary subtags in lower case).
const std::string_view* coveredLanguages(std::size_t& count);

// True for a text of printable ASCII characters (space to tilde) only.
bool isPlain(std::string_view text);

// A byte string whose plain byte order is that order of plain texts.
std::string sortKey(std::string_view plain);

} // namespace plain_order
