// ICU, opened when a text first needs it rather than when the program
// starts: most requests neither sort nor transliterate, and loading ICU
// would cost every start more than a small search does. The library of the
// ICU version the program was built against is opened, and its calls are
// looked up under the versioned names that ICU's headers give them.
#pragma once

#include <dlfcn.h>

#include <string>

#define QUORLEX_ICU_NAME_TEXT(name) #name
#define QUORLEX_ICU_NAME(name) QUORLEX_ICU_NAME_TEXT(name)

namespace icu_library {

// The file name of ICU's i18n library, which brings the common one.
std::string fileName();

// The library's handle, opened on the first call and kept, like the
// process's other libraries; null when it cannot be opened, and then
// loadError() says why.
void* handle();
const std::string& loadError();

// Looks a call up under its versioned name: QUORLEX_ICU_NAME(utrans_openU).
// A handle's look-up covers the libraries that the i18n one brought.
template <typename Call> bool lookUp(const char* name, Call& call)
{
    void* library = handle();
    call = library == nullptr ? nullptr : reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

} // namespace icu_library
