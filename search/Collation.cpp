#include "search/Collation.h"
#include "text/ErrorLog.h"

#include <algorithm>
#include <cctype>
#include <vector>

#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "text/IcuLibrary.h"
#include "text/PlainText.h"

namespace {

// The calls of ICU that a collation makes (text/IcuLibrary.h loads ICU).
struct IcuCalls {
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_getSortKey) getSortKey = nullptr;
    decltype(&uloc_forLanguageTag) forLanguageTag = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&ucol_setStrength) setStrength = nullptr;
    decltype(&usearch_openFromCollator) searchOpen = nullptr;
    decltype(&usearch_close) searchClose = nullptr;
    decltype(&usearch_first) searchFirst = nullptr;
    decltype(&usearch_next) searchNext = nullptr;
    decltype(&usearch_getMatchedLength) matchedLength = nullptr;

    bool complete() const { return open && close && getSortKey && forLanguageTag && fromUtf8; }
    bool searches() const
    {
        return complete() && setStrength && searchOpen && searchClose && searchFirst && searchNext && matchedLength;
    }
};

IcuCalls loadIcu()
{
    IcuCalls calls;
    if (icu_library::handle() == nullptr) {
        errorlog::write("collation: " + icu_library::loadError() + "; result lists keep the order of their bytes");
        return calls;
    }
    icu_library::lookUp(QUORLEX_ICU_NAME(ucol_open), calls.open);
    icu_library::lookUp(QUORLEX_ICU_NAME(ucol_close), calls.close);
    icu_library::lookUp(QUORLEX_ICU_NAME(ucol_getSortKey), calls.getSortKey);
    icu_library::lookUp(QUORLEX_ICU_NAME(uloc_forLanguageTag), calls.forLanguageTag);
    icu_library::lookUp(QUORLEX_ICU_NAME(u_strFromUTF8WithSub), calls.fromUtf8);
    icu_library::lookUp(QUORLEX_ICU_NAME(ucol_setStrength), calls.setStrength);
    icu_library::lookUp(QUORLEX_ICU_NAME(usearch_openFromCollator), calls.searchOpen);
    icu_library::lookUp(QUORLEX_ICU_NAME(usearch_close), calls.searchClose);
    icu_library::lookUp(QUORLEX_ICU_NAME(usearch_first), calls.searchFirst);
    icu_library::lookUp(QUORLEX_ICU_NAME(usearch_next), calls.searchNext);
    icu_library::lookUp(QUORLEX_ICU_NAME(usearch_getMatchedLength), calls.matchedLength);
    if (!calls.complete()) {
        errorlog::write("collation: " + icu_library::fileName() + " lacks a call of ICU " +
                        std::to_string(U_ICU_VERSION_MAJOR_NUM) + "; result lists keep the order of their bytes");
        calls = IcuCalls();
    }
    return calls;
}

// Loaded once per process, on first use, and kept: a library, like the
// process's other libraries.
const IcuCalls& icuCalls()
{
    static const IcuCalls calls = loadIcu();
    return calls;
}

// The ICU locale of a language tag; the root locale (the languages' common
// rules) for an empty tag or one that is no tag.
std::string localeOf(const IcuCalls& calls, const std::string& language)
{
    std::string tag;
    for (char c : language) {
        tag += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        calls.forLanguageTag(tag.c_str(), locale, static_cast<int32_t>(sizeof locale), &parsed, &status);
    if (U_FAILURE(status) || parsed != static_cast<int32_t>(tag.size()) || length >= ULOC_FULLNAME_CAPACITY) {
        return std::string();
    }
    return std::string(locale, static_cast<std::size_t>(length));
}

UCollator* makeCollator(const std::string& language)
{
    const IcuCalls& calls = icuCalls();
    if (!calls.complete()) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = calls.open(localeOf(calls, language).c_str(), &status);
    if (U_FAILURE(status) || collator == nullptr) {
        status = U_ZERO_ERROR;
        collator = calls.open("", &status);
    }
    return U_FAILURE(status) ? nullptr : collator;
}

} // namespace

struct Collation::Rules {
    UCollator* collator;

    ~Rules()
    {
        if (collator != nullptr) {
            icuCalls().close(collator);
        }
    }
};

Collation::Collation(const std::string& language) : rules(new Rules{makeCollator(language)}) {}

Collation::~Collation() = default;

std::string Collation::sortKey(std::string_view utf8) const
{
    if (rules->collator == nullptr) {
        return std::string(utf8);
    }
    const IcuCalls& calls = icuCalls();
    // UTF-16 takes at most one unit per UTF-8 byte; a byte that is not
    // UTF-8 becomes a replacement character.
    std::vector<UChar> text(utf8.size() + 1);
    int32_t textLength = 0;
    UErrorCode status = U_ZERO_ERROR;
    calls.fromUtf8(text.data(), static_cast<int32_t>(text.size()), &textLength, utf8.data(),
                   static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        textLength = 0;
    }
    std::string key(64, '\0');
    int32_t length = calls.getSortKey(rules->collator, text.data(), textLength,
                                      reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = calls.getSortKey(rules->collator, text.data(), textLength, reinterpret_cast<uint8_t*>(key.data()),
                                  length);
    }
    // The key ends with a NUL byte that takes no part in the order.
    key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return key;
}

namespace plain_order {

namespace {

// The punctuation and symbols of ASCII in the collation's order, after
// the space and before the digits.
constexpr std::string_view kSymbols = "_-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$";

// Languages whose collation leaves printable ASCII in the common order;
// tests/search/collation_test.cpp holds every one against ICU.
constexpr std::string_view kLanguages[] = {
    "ca", "de", "en", "es", "fr", "ga", "id", "it", "ms", "nl", "pt", "sv",
};

// The primary rank of a printable ASCII character, from 2 up: the key's
// bytes 0 and 1 stay free for the end of the first level.
unsigned char rankOf(char c)
{
    if (c == ' ') {
        return 2;
    }
    const std::size_t symbol = kSymbols.find(c);
    if (symbol != std::string_view::npos) {
        return static_cast<unsigned char>(3 + symbol);
    }
    constexpr unsigned char kDigits = 3 + kSymbols.size();
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned char>(kDigits + (c - '0'));
    }
    return static_cast<unsigned char>(kDigits + 10 + (std::tolower(static_cast<unsigned char>(c)) - 'a'));
}

bool isAsciiLetters(std::string_view text, std::size_t minimum, std::size_t maximum)
{
    if (text.size() < minimum || text.size() > maximum) {
        return false;
    }
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool isRegion(std::string_view text)
{
    if (text.size() == 3) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return isAsciiLetters(text, 2, 2);
}

} // namespace

bool covers(const std::string& language)
{
    if (language.empty()) {
        return true; // the common rules themselves
    }
    const std::size_t dash = language.find_first_of("-_");
    const std::string_view tag(language);
    const std::string_view primary = tag.substr(0, dash);
    // A script, a variant or an extension (a "-u-" option) may change the
    // order: only a bare language, or a language and region, qualifies.
    if (dash != std::string_view::npos && !isRegion(tag.substr(dash + 1))) {
        return false;
    }
    if (!isAsciiLetters(primary, 2, 3)) {
        return false;
    }
    std::string lower;
    for (char c : primary) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::find(std::begin(kLanguages), std::end(kLanguages), lower) != std::end(kLanguages);
}

const std::string_view* coveredLanguages(std::size_t& count)
{
    count = std::size(kLanguages);
    return kLanguages;
}

bool isPlain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The first level ranks each character, letter case aside; byte 1 ends
// it, so that a text before one it begins comes first. The third level
// then marks each upper case letter, which follows its lower case.
std::string sortKey(std::string_view plain)
{
    std::string key;
    key.reserve(2 * plain.size() + 1);
    for (char c : plain) {
        key += static_cast<char>(rankOf(c));
    }
    key += '\1';
    for (char c : plain) {
        key += c >= 'A' && c <= 'Z' ? '\3' : '\2';
    }
    return key;
}

} // namespace plain_order

namespace {

// A UTF-8 text as UTF-16 units, with the byte offset where each unit's
// character starts (and the text's length after the last), so that a match
// found in the units names its bytes. A byte that is not UTF-8 becomes a
// replacement character of its own.
struct Utf16Text {
    std::vector<UChar> units;
    std::vector<std::size_t> byteAt;
};

Utf16Text toUtf16(std::string_view utf8)
{
    Utf16Text text;
    const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = begin + utf8.size();
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned long code = 0;
        std::size_t length = decodeUtf8(begin + i, end, code);
        if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        if (code >= 0x10000) {
            text.units.push_back(static_cast<UChar>(0xD7C0 + (code >> 10)));
            text.byteAt.push_back(i);
            text.units.push_back(static_cast<UChar>(0xDC00 | (code & 0x3FF)));
        } else {
            text.units.push_back(static_cast<UChar>(code));
        }
        text.byteAt.push_back(i);
        i += length;
    }
    text.byteAt.push_back(utf8.size());
    return text;
}

} // namespace

struct FoldedMatcher::Rules {
    UCollator* collator = nullptr;

    ~Rules()
    {
        if (collator != nullptr) {
            icuCalls().close(collator);
        }
    }
};

FoldedMatcher::FoldedMatcher() : rules(new Rules)
{
    const IcuCalls& calls = icuCalls();
    if (!calls.searches()) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    rules->collator = calls.open("", &status);
    if (U_FAILURE(status)) {
        rules->collator = nullptr;
        return;
    }
    calls.setStrength(rules->collator, UCOL_PRIMARY);
}

FoldedMatcher::~FoldedMatcher() = default;

bool FoldedMatcher::available() const { return rules->collator != nullptr; }

std::vector<TextSpan> FoldedMatcher::find(std::string_view pattern, std::string_view text) const
{
    std::vector<TextSpan> found;
    if (!available() || pattern.empty() || text.empty()) {
        return found;
    }
    const IcuCalls& calls = icuCalls();
    const Utf16Text needle = toUtf16(pattern);
    const Utf16Text haystack = toUtf16(text);
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* search =
        calls.searchOpen(needle.units.data(), static_cast<int32_t>(needle.units.size()), haystack.units.data(),
                         static_cast<int32_t>(haystack.units.size()), rules->collator, nullptr, &status);
    if (U_FAILURE(status) || search == nullptr) {
        return found;
    }
    for (int32_t at = calls.searchFirst(search, &status); U_SUCCESS(status) && at != USEARCH_DONE;
         at = calls.searchNext(search, &status)) {
        const int32_t end = at + calls.matchedLength(search);
        found.push_back({haystack.byteAt[static_cast<std::size_t>(at)], haystack.byteAt[static_cast<std::size_t>(end)]});
    }
    calls.searchClose(search);
    return found;
}
