#include "ConfigFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace quorlex::test {

ConfigFile::ConfigFile(const std::string& text)
{
    char name[] = "/tmp/quorlex-conf-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("cannot create a temporary configuration file");
    }
    close(fd);
    path_ = name;
    write(text);
    setenv("QUORLEX_CONF", path_.c_str(), 1);
}

void ConfigFile::write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

ConfigFile::~ConfigFile()
{
    std::remove(path_.c_str());
    unsetenv("QUORLEX_CONF");
}

} // namespace quorlex::test
