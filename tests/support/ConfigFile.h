// A configuration text in a temporary file that QUORLEX_CONF names for as
// long as the object lives, for tests that read it in-process.
#ifndef QUORLEX_TESTS_SUPPORT_CONFIGFILE_H
#define QUORLEX_TESTS_SUPPORT_CONFIGFILE_H

#include "TemporaryFile.h"

#include <string>

namespace quorlex::test {

class ConfigFile {
public:
    explicit ConfigFile(const std::string& text);
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    const std::string& path() const { return file_.path(); }
    // Replaces the file's text.
    void write(const std::string& text) const { file_.write(text); }

private:
    TemporaryFile file_;
};

} // namespace quorlex::test

#endif
