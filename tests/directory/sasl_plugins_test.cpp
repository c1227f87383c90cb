// The program binds with simple authentication only, so it must neither
// need nor load the SASL mechanism plugins that the directory client
// library would otherwise load at its first handle, and passing them over
// must leave no note in the system log.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

namespace fs = std::filesystem;

// A fresh directory, removed with its content at the end; its mode is
// restored first so that removing it works for every user.
class PluginDirectories {
public:
    PluginDirectories() : root(fs::temp_directory_path() / ("quorlex-sasl-" + std::to_string(getpid())))
    {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~PluginDirectories()
    {
        std::error_code ignored;
        for (const fs::path& locked : lockedDirectories) {
            fs::permissions(locked, fs::perms::owner_all, ignored);
        }
        fs::remove_all(root, ignored);
    }

    std::string missing() const { return (root / "missing").string(); }

    // A directory holding the plugin that aborts its loader.
    std::string withTrap(const std::string& name, bool readable)
    {
        const fs::path directory = root / name;
        fs::create_directories(directory);
        fs::copy_file(SASL_TRAP_PLUGIN, directory / fs::path(SASL_TRAP_PLUGIN).filename());
        if (!readable) {
            fs::permissions(directory, fs::perms::none);
            lockedDirectories.push_back(directory);
        }
        return directory.string();
    }

private:
    fs::path root;
    std::vector<fs::path> lockedDirectories;
};

TEST(SaslPlugins, SimpleConfigurationBindNeedsNoPlugin)
{
    Config config;
    config.setting("ReadPassword:T").setting("ReadBindDn:cn=reader,dc=example,dc=org").setting("ReadBindPw:readerpw");
    const std::string query = form({{"quorlexdomain", Config::domain}, {"selectoption", "surname"}, {"searchfor", "Smith"}});

    CgiRequest request;
    request.query = query;
    request.config = config.text();
    // What would reach the system log comes out on standard error. The
    // sanitizer runtime must not insist on being the first library.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    request.environment = {{"LD_PRELOAD", SYSLOG_CAPTURE},
                           {"ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") +
                                                ":verify_asan_link_order=0"}};
    const CgiResult expected = runCgi(request);
    ASSERT_TRUE(expected.exitedWith(0)) << expected;
    ASSERT_EQ(listedKeys(expected.out), (std::vector<std::string>{"Anna Smithson", "Bob Smithers", "John Smith"}));
    EXPECT_EQ(expected.err, "");

    // The library takes its plugin directory from SASL_PATH; whatever that
    // holds, the program passes it over.
    PluginDirectories directories;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing directory", directories.missing()},
        {"unreadable directory", directories.withTrap("unreadable", false)},
        {"directory with a plugin that aborts", directories.withTrap("trap", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request.environment = {{"SASL_PATH", c.path}};
        const CgiResult result = runCgi(request);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
} // namespace quorlex::test
