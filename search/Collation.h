// The alphabetical order of a language, for sorting result lists the way
// their readers expect: "Åkesson" after "Zetterlund" in Swedish, "Ñúñez"
// after "Nuñez" and before "Ortega" in Spanish, both among the A and N
// names in English.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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
