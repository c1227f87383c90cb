/*
 * Points the process-wide QUORLEX_CONF at a temporary file, so keep one object alive at a time.
 */
#include "ConfigFile.h"

#include <cstdlib>

namespace quorlex::test {

ConfigFile::ConfigFile(const std::string& text) : file_(text, "quorlex-conf")
{
    setenv("QUORLEX_CONF", file_.path().c_str(), 1);
}

ConfigFile::~ConfigFile() { unsetenv("QUORLEX_CONF"); }

} // namespace quorlex::test
