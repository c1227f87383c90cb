/*
 * Creates a uniquely named file, fills it through write and removes it on destruction.
 */
#include "TemporaryFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace quorlex::test {

TemporaryFile::TemporaryFile(const std::string& text, const std::string& prefix)
{
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file from " + pattern);
    // Only the name is needed from here on, as write opens the file again.
    close(fd);
    path_ = pattern;
    write(text);
}

TemporaryFile::~TemporaryFile() { std::remove(path_.c_str()); }

// The stream closes within this statement, so the text is readable on return.
void TemporaryFile::write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

} // namespace quorlex::test
