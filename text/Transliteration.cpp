/*
 * Looks up four ICU functions at run time, builds one transliterator with them and keeps both for
 * the life of the process. Each call converts the UTF-8 input to UTF-16, lets ICU rewrite it in
 * place in a buffer that grows on overflow, and converts the result back to UTF-8. If the set of
 * functions is incomplete or a conversion fails, the caller gets its input back unchanged.
 */
#include "text/Transliteration.h"

#include <vector>

#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include "text/ErrorLog.h"
#include "text/IcuLibrary.h"

namespace {

struct TransliterationCalls {
    decltype(&utrans_openU) open = nullptr;
    decltype(&utrans_transUChars) transliterate = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    UTransliterator* toLatinAscii = nullptr; // made once and kept, as its rules take long to build

    bool complete() const { return open && transliterate && fromUtf8 && toUtf8 && toLatinAscii; }
};

TransliterationCalls loadCalls()
{
    TransliterationCalls calls;
    icu_library::lookUp(QUORLEX_ICU_NAME(utrans_openU), calls.open);
    icu_library::lookUp(QUORLEX_ICU_NAME(utrans_transUChars), calls.transliterate);
    icu_library::lookUp(QUORLEX_ICU_NAME(u_strFromUTF8WithSub), calls.fromUtf8);
    icu_library::lookUp(QUORLEX_ICU_NAME(u_strToUTF8), calls.toUtf8);
    if (calls.open != nullptr) {
        static const UChar rules[] = u"Any-Latin; Latin-ASCII";
        UErrorCode status = U_ZERO_ERROR;
        calls.toLatinAscii = calls.open(rules, -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status);
        // Clearing the pointer makes complete() false, so a failed build counts like a missing
        // function.
        if (U_FAILURE(status)) {
            calls.toLatinAscii = nullptr;
        }
    }
    if (!calls.complete()) {
        const std::string& reason = icu_library::loadError();
        errorlog::write("transliteration: " + (reason.empty() ? std::string("ICU offers no Latin transliteration") : reason) +
                        "; names keep their own letters");
    }
    return calls;
}

const TransliterationCalls& transliterationCalls()
{
    // A static local is initialized once, on first use, so the rules are built and a failure is
    // logged a single time.
    static const TransliterationCalls calls = loadCalls();
    return calls;
}

} // namespace

std::string latinAscii(std::string_view utf8)
{
    const TransliterationCalls& calls = transliterationCalls();
    if (!calls.complete()) {
        return std::string(utf8);
    }
    // UTF-16 takes at most one unit per UTF-8 byte; a transliteration may
    // write more letters than it reads ("Щ" becomes "Shch"), so the buffer
    // grows until the text fits.
    std::vector<UChar> text(utf8.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    calls.fromUtf8(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                   static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::string(utf8);
    }
    // ICU overwrites its buffer, so each attempt with a larger one must start from this untouched
    // copy.
    const std::vector<UChar> source(text.begin(), text.begin() + length);
    for (std::size_t capacity = 4 * source.size() + 16;; capacity *= 2) {
        text.assign(source.begin(), source.end());
        text.resize(capacity);
        int32_t textLength = static_cast<int32_t>(source.size());
        // Both lengths are read and updated by the call, so they are set anew in each round. One
        // unit of source starts with room for 20, then 40.
        int32_t limit = textLength;
        status = U_ZERO_ERROR;
        calls.transliterate(calls.toLatinAscii, text.data(), &textLength, static_cast<int32_t>(capacity), 0, &limit,
                            &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            continue;
        }
        if (U_FAILURE(status)) {
            return std::string(utf8);
        }
        // A UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair takes four for
        // its two units; the extra byte leaves room for a terminating NUL.
        std::string out(3 * static_cast<std::size_t>(textLength) + 1, '\0');
        int32_t written = 0;
        calls.toUtf8(out.data(), static_cast<int32_t>(out.size()), &written, text.data(), textLength, &status);
        if (U_FAILURE(status)) {
            return std::string(utf8);
        }
        out.resize(static_cast<std::size_t>(written));
        return out;
    }
}
