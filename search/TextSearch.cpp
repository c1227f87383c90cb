#include "search/TextSearch.h"

#include <strings.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string_view>

#include "config/DomainSettings.h"
#include "directory/LdapEscape.h"
#include "search/Collation.h"
#include "search/SearchFilter.h"
#include "text/PlainText.h"

// Where one word or text is looked for: in which attribute, how, and with
// which text (the word, its digits, or the pieces of a field's text
// between its wildcards).
struct TextSearch::Term {
    enum class Kind {
        WordStart, // at the start of a word of a value
        Digits,    // the digits in a row, among the value's digits
        Pattern,   // the pieces in order, the value's start and end as the field's wildcards say
    };
    struct Place {
        std::string attribute;
        Kind kind;
        std::vector<std::string> pieces; // one text, but for Pattern
        bool atStart = false;            // Pattern: the first piece starts the value
        bool atEnd = false;              // Pattern: the last piece ends it
    };
    std::vector<Place> places; // the term matches in any of them
};

namespace {

using Term = TextSearch::Term;
using Finder = std::function<std::vector<TextSpan>(std::string_view pattern, std::string_view text)>;

struct CodePoint {
    unsigned long code;
    std::size_t at;
    std::size_t length;
};

// A byte that is not UTF-8 counts as a character of its own.
std::vector<CodePoint> codePoints(std::string_view text)
{
    std::vector<CodePoint> points;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        unsigned long code = 0;
        std::size_t length = decodeUtf8(begin + at, begin + text.size(), code);
        if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        points.push_back({code, at, length});
        at += length;
    }
    return points;
}

// The small letter of the Latin, Greek and Cyrillic capitals, as the
// directory's matching folds them; any other character as it is. The
// search without folding keeps the directory's own sense of letter case
// without loading ICU.
unsigned long smallLetter(unsigned long c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) {
        return c + 1;
    }
    return c == 0x178 ? 0xFF : c;
}

std::vector<TextSpan> findIgnoringCase(std::string_view pattern, std::string_view text)
{
    const std::vector<CodePoint> needle = codePoints(pattern);
    const std::vector<CodePoint> haystack = codePoints(text);
    std::vector<TextSpan> found;
    if (needle.empty()) {
        return found;
    }
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && smallLetter(needle[k].code) == smallLetter(haystack[i + k].code)) {
            ++k;
        }
        if (k == needle.size()) {
            const CodePoint& last = haystack[i + k - 1];
            found.push_back({haystack[i].at, last.at + last.length});
        }
    }
    return found;
}

// Letters and digits of any script; blanks, punctuation and symbols of
// ASCII, Latin-1 and the general and CJK punctuation blocks end a word.
bool isWordCharacter(unsigned long c)
{
    if (c < 0x80) {
        return std::isalnum(static_cast<int>(c)) != 0;
    }
    return !((c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
             (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F));
}

bool startsWord(std::string_view text, std::size_t at)
{
    if (at == 0) {
        return true;
    }
    std::size_t lead = at - 1;
    while (lead > 0 && at - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
        --lead;
    }
    const std::vector<CodePoint> before = codePoints(text.substr(lead, at - lead));
    return before.empty() || !isWordCharacter(before.back().code);
}

std::string digitsOf(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

// Digits and the signs written between them in telephone numbers, with
// at least one digit.
bool isNumber(std::string_view text)
{
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && std::string_view(" +-().").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return !digitsOf(text).empty();
}

bool namedIn(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& listed : names) {
        if (strcasecmp(listed.c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Latin letters that have accented forms in the languages of Europe
// ("s" also for "ß"), and every Latin letter written with an accent.
bool hasFoldedForms(unsigned long c)
{
    if (c < 0x80) {
        return std::string_view("acdegilnorstuyz").find(static_cast<char>(std::tolower(static_cast<int>(c)))) !=
               std::string_view::npos;
    }
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
}

void appendWildcard(std::string& value)
{
    if (value.empty() || value.back() != '*') {
        value += '*';
    }
}

// A filter value that finds every folded form of the text: each letter
// that has such forms becomes a wildcard, so that "burg" asks for "b*rg";
// the check then keeps what matches at primary strength.
std::string foldedValue(std::string_view text)
{
    std::string value;
    for (const CodePoint& point : codePoints(text)) {
        if (hasFoldedForms(point.code)) {
            appendWildcard(value);
        } else {
            value += escapeFilterValue(text.substr(point.at, point.length));
        }
    }
    return value;
}

std::string digitsValue(const std::string& digits)
{
    std::string value = "*";
    for (char digit : digits) {
        value += digit;
        value += '*';
    }
    return value;
}

// The directory's substring index keys an assertion piece by its pieces
// of 4 bytes at every second byte, so that a piece of odd length leaves
// its last byte unkeyed: "Family7" is keyed as "Fami" and "mily" alone,
// which every "Family..." holds, and the directory then reads every one of
// them. The piece's own end, asked for beside it, keys that byte too; it
// finds nothing the piece does not.
std::string keyedWordItem(const std::string& attribute, const std::string& word)
{
    const std::string item = attribute + "=*" + escapeFilterValue(word) + "*";
    if (word.size() <= 4 || word.size() % 2 == 0) {
        return item;
    }
    std::size_t tail = word.size() - 4;
    while (tail > 0 && (static_cast<unsigned char>(word[tail]) & 0xC0) == 0x80) {
        --tail;
    }
    return "&(" + item + ")(" + attribute + "=*" + escapeFilterValue(word.substr(tail)) + "*)";
}

// The filter item of one place, "attr=value", or a filter without its
// outer parentheses.
std::string placeItem(const Term::Place& place, bool folding)
{
    if (place.kind == Term::Kind::WordStart && !folding) {
        return keyedWordItem(place.attribute, place.pieces.front());
    }
    auto text = [folding](const std::string& piece) {
        return folding ? foldedValue(piece) : escapeFilterValue(piece);
    };
    std::string value;
    switch (place.kind) {
    case Term::Kind::Digits: value = digitsValue(place.pieces.front()); break;
    case Term::Kind::WordStart: value = "*" + text(place.pieces.front()) + "*"; break;
    case Term::Kind::Pattern:
        if (!place.atStart) {
            value = "*";
        }
        for (const std::string& piece : place.pieces) {
            value += text(piece);
            appendWildcard(value);
        }
        if (place.atEnd && value.size() > 1) {
            value.pop_back();
        }
        break;
    }
    std::string collapsed;
    for (char c : value) {
        if (c != '*' || collapsed.empty() || collapsed.back() != '*') {
            collapsed += c;
        }
    }
    return place.attribute + "=" + collapsed;
}

// Every term, each the choice of its places: "attr=value" for one place of
// one term, else a filter without its outer parentheses.
std::string termsFilter(const std::vector<Term>& terms, bool folding)
{
    std::string all;
    for (const Term& term : terms) {
        std::string any;
        for (const Term::Place& place : term.places) {
            any += "(" + placeItem(place, folding) + ")";
        }
        if (term.places.empty()) {
            any = "(!(objectClass=*))";
        } else if (term.places.size() > 1) {
            any = "(|" + any + ")";
        }
        all += any;
    }
    if (terms.size() == 1) {
        return all.substr(1, all.size() - 2);
    }
    return "&" + all;
}

std::optional<TextSpan> wordStartMatch(const std::string& word, std::string_view value, const Finder& find)
{
    for (const TextSpan& span : find(word, value)) {
        if (startsWord(value, span.start)) {
            return span;
        }
    }
    return std::nullopt;
}

std::optional<TextSpan> patternMatch(const Term::Place& place, std::string_view value, const Finder& find)
{
    std::optional<std::size_t> first;
    std::size_t position = 0;
    for (std::size_t i = 0; i < place.pieces.size(); ++i) {
        const bool anchoredStart = i == 0 && place.atStart;
        const bool anchoredEnd = i + 1 == place.pieces.size() && place.atEnd;
        std::optional<TextSpan> chosen;
        for (const TextSpan& span : find(place.pieces[i], value)) {
            if (span.start >= position && (!anchoredStart || span.start == 0) &&
                (!anchoredEnd || span.end == value.size())) {
                chosen = span;
                break;
            }
        }
        if (!chosen) {
            return std::nullopt;
        }
        first = first.value_or(chosen->start);
        position = chosen->end;
    }
    return TextSpan{first.value_or(0), position};
}

std::optional<TextSpan> placeMatch(const Term::Place& place, std::string_view value, const Finder& find)
{
    switch (place.kind) {
    case Term::Kind::Digits:
        if (digitsOf(value).find(place.pieces.front()) != std::string::npos) {
            return TextSpan{0, value.size()};
        }
        return std::nullopt;
    case Term::Kind::WordStart: return wordStartMatch(place.pieces.front(), value, find);
    case Term::Kind::Pattern: return patternMatch(place, value, find);
    }
    return std::nullopt;
}

// The part of a value that matched the term, or nothing.
std::optional<std::string> termMatch(const Term& term, LDAP* session, LDAPMessage* message, const Finder& find)
{
    for (const Term::Place& place : term.places) {
        ValueArray values(ldap_get_values_len(session, message, place.attribute.c_str()));
        for (berval** value = values.get(); value != nullptr && *value != nullptr; ++value) {
            const std::string_view text((*value)->bv_val, (*value)->bv_len);
            if (const std::optional<TextSpan> span = placeMatch(place, text, find)) {
                return std::string(text.substr(span->start, span->end - span->start));
            }
        }
    }
    return std::nullopt;
}

// The pieces of a field's text between its wildcards, with whether the
// text is held to the value's start and end.
Term::Place fieldPlace(const FieldDefinition& field, std::string text)
{
    trimBlanks(text);
    Term::Place place{field.attribute, Term::Kind::Pattern, {}, false, false};
    place.atStart = !field.leadingWildcard && text.front() != '*';
    place.atEnd = !field.trailingWildcard && text.back() != '*';
    std::size_t from = 0;
    for (std::size_t star = text.find('*'); from <= text.size(); star = text.find('*', from)) {
        const std::size_t end = star == std::string::npos ? text.size() : star;
        if (end > from) {
            place.pieces.push_back(text.substr(from, end - from));
        }
        from = end + 1;
    }
    return place;
}

// A text without words, or of wildcards alone, lists every entry.
bool listsEveryone(const std::string& text)
{
    return text.find_first_not_of(" ,*") == std::string::npos;
}

} // namespace

std::vector<std::string> attributeNames(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t from = 0;
    while ((from = list.find_first_not_of(' ', from)) != std::string::npos) {
        const std::size_t end = std::min(list.find(' ', from), list.size());
        names.push_back(list.substr(from, end - from));
        from = end;
    }
    return names;
}

std::vector<std::string> searchWords(const std::string& text)
{
    std::string trimmed = text;
    trimBlanks(trimmed);
    if (isNumber(trimmed)) {
        return {trimmed};
    }
    std::vector<std::string> words;
    std::size_t from = 0;
    while (words.size() < TextSearch::kMaxWords && (from = text.find_first_not_of(" ,*", from)) != std::string::npos) {
        const std::size_t end = std::min(text.find_first_of(" ,*", from), text.size());
        words.push_back(text.substr(from, end - from));
        from = end;
    }
    return words;
}

TextSearch::TextSearch(const DomainSettings& settings, const FieldDefinition& field, const std::string& text)
{
    std::string trimmed = text;
    trimBlanks(trimmed);
    const bool phone = namedIn(attributeNames(settings.getPhoneAttributes()), field.attribute);
    if (phone && isNumber(trimmed)) {
        terms_.push_back({{{field.attribute, Term::Kind::Digits, {digitsOf(trimmed)}}}});
    } else if (settings.getSearchFolding() && !listsEveryone(trimmed)) {
        terms_.push_back({{fieldPlace(field, trimmed)}});
    } else {
        filter_ = buildSearchFilter(filterSettingsOf(settings), &field, text);
        return;
    }
    finish(settings);
}

TextSearch::TextSearch(const DomainSettings& settings, const std::vector<std::string>& attributes,
                       const std::string& text)
{
    if (attributes.empty()) {
        filter_ = filterAround(filterSettingsOf(settings), "!(objectClass=*)");
        return;
    }
    if (listsEveryone(text)) {
        filter_ = filterAround(filterSettingsOf(settings), attributes.front() + "=*");
        return;
    }
    const std::vector<std::string> phones = attributeNames(settings.getPhoneAttributes());
    for (const std::string& word : searchWords(text)) {
        Term term;
        for (const std::string& attribute : attributes) {
            if (!namedIn(phones, attribute)) {
                term.places.push_back({attribute, Term::Kind::WordStart, {word}});
            } else if (isNumber(word)) {
                term.places.push_back({attribute, Term::Kind::Digits, {digitsOf(word)}});
            }
        }
        terms_.push_back(std::move(term));
    }
    finish(settings);
}

void TextSearch::finish(const DomainSettings& settings)
{
    const bool folding = settings.getSearchFolding();
    filter_ = filterAround(filterSettingsOf(settings), termsFilter(terms_, folding));
    for (const Term& term : terms_) {
        for (const Term::Place& place : term.places) {
            if (!namedIn(checked_, place.attribute)) {
                checked_.push_back(place.attribute);
            }
        }
    }
    if (folding) {
        folded_ = std::make_unique<FoldedMatcher>();
    }
}

TextSearch::~TextSearch() = default;
TextSearch::TextSearch(TextSearch&&) noexcept = default;

Verdict TextSearch::check(LDAP* session, LDAPMessage* message) const
{
    Verdict verdict;
    if (ldap_msgtype(message) != LDAP_RES_SEARCH_ENTRY) {
        verdict.matches = true;
        return verdict;
    }
    const Finder plain = findIgnoringCase;
    const Finder folded = [this](std::string_view pattern, std::string_view text) {
        return folded_->find(pattern, text);
    };
    for (const Term& term : terms_) {
        if (termMatch(term, session, message, plain)) {
            continue;
        }
        std::optional<std::string> text;
        if (folded_ && (text = termMatch(term, session, message, folded))) {
            verdict.foldedTexts.push_back(*text);
            continue;
        }
        return verdict;
    }
    verdict.matches = true;
    return verdict;
}
