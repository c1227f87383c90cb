#include "search/Collation.h"
#include "text/ErrorLog.h"

#include <dlfcn.h>

#include <cctype>
#include <vector>

#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

namespace {

// ICU is loaded when the first collation is made, not when the program
// starts: most requests sort nothing, and loading ICU would cost every
// start more than a small search does. The library of the ICU version the
// program was built against is opened, and its calls are looked up under
// the versioned names that ICU's headers give them.
#define QUORLEX_ICU_NAME_TEXT(name) #name
#define QUORLEX_ICU_NAME(name) QUORLEX_ICU_NAME_TEXT(name)

struct IcuCalls {
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_getSortKey) getSortKey = nullptr;
    decltype(&uloc_forLanguageTag) forLanguageTag = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;

    bool complete() const { return open && close && getSortKey && forLanguageTag && fromUtf8; }
};

template <typename Call> void lookUp(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
}

IcuCalls loadIcu()
{
    IcuCalls calls;
    const std::string name = "libicui18n.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM);
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        errorlog::write(std::string("collation: ") + dlerror() + "; result lists keep the order of their bytes");
        return calls;
    }
    // The i18n library brings the common one, where the locale and string
    // calls live; a handle's look-up covers what it brought.
    lookUp(library, QUORLEX_ICU_NAME(ucol_open), calls.open);
    lookUp(library, QUORLEX_ICU_NAME(ucol_close), calls.close);
    lookUp(library, QUORLEX_ICU_NAME(ucol_getSortKey), calls.getSortKey);
    lookUp(library, QUORLEX_ICU_NAME(uloc_forLanguageTag), calls.forLanguageTag);
    lookUp(library, QUORLEX_ICU_NAME(u_strFromUTF8WithSub), calls.fromUtf8);
    if (!calls.complete()) {
        errorlog::write("collation: " + name + " lacks a call of ICU " + std::to_string(U_ICU_VERSION_MAJOR_NUM) +
                        "; result lists keep the order of their bytes");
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
