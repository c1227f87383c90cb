/*
 * Opens the ICU i18n library once per process and hands out its handle or the reason it failed,
 * both read from one record.
 */
#include "text/IcuLibrary.h"

#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/uvernum.h>

namespace icu_library {
namespace {

struct Loaded {
    void* library = nullptr;
    std::string error;
};

const Loaded& loaded()
{
    // A failed open is kept too: later calls get the same null handle and error, with no second
    // attempt.
    static const Loaded once = [] {
        Loaded result;
        result.library = dlopen(fileName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (result.library == nullptr) {
            const char* reason = dlerror();
            result.error = reason != nullptr ? reason : fileName() + " cannot be opened";
        }
        return result;
    }();
    return once;
}

} // namespace

std::string fileName() { return "libicui18n.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM); }

void* handle() { return loaded().library; }

const std::string& loadError() { return loaded().error; }

} // namespace icu_library
