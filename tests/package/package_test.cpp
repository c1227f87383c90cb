// What the Debian package installs, unpacked with dpkg-deb -x into a
// temporary root (package_build): its quorlex.cgi answers a search against
// the test directory, its configuration is a root:www-data 640 conffile that
// its quorlex-check finds clean, and the pages, sample and snippets are in
// their places.

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "Process.h"

namespace quorlex::test {
namespace {

// Each case puts a path inside the package behind the unpacked root, then runs the program found
// there or looks at the file's status. Both QUORLEX_PACKAGE_ROOT and, for the conffile case,
// QUORLEX_PACKAGE_DEB must be set, because getenv gives null for an unset variable and a
// std::string cannot be built from null. Programs that are started directly go through run(),
// which asks for an environment of PATH alone; the search goes through the shared CGI helpers
// instead.
std::string root() { return std::getenv("QUORLEX_PACKAGE_ROOT"); }

ProcessResult run(std::vector<std::string> argv)
{
    ProcessCommand command;
    command.argv = std::move(argv);
    command.environment = {"PATH=/usr/bin:/bin"};
    return runProcess(command);
}

TEST(Package, ItsProgramAnswersASearchAgainstTheTestDirectory)
{
    // The helpers choose the program themselves. Unless it is the unpacked one, the rest of the
    // case would say nothing about the package, so a mismatch ends it here.
    ASSERT_EQ(cgiProgram(), root() + "/usr/lib/cgi-bin/quorlex.cgi");
    const CgiResult result =
        get(form({{"quorlexdomain", Config::domain}, {"selectoption", "surname"}, {"searchfor", "Smith"}}), config());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the headers begin with this text and npos otherwise.
    EXPECT_EQ(result.headers().rfind("Content-Type: text/html", 0), 0u) << result.headers();
    // The search word becomes the prefix filter sn=Smith*, which is why Smithson and Smithers
    // count beside Smith and make three matches.
    EXPECT_IN_ORDER(result.body(), {"<h1>Results from database search:</h1>", "quorlex.cgi?info=Anna+Smithson&",
                                    "quorlex.cgi?info=Bob+Smithers&", "quorlex.cgi?info=John+Smith&",
                                    "Number of matches:3<br />", "Search filter: sn=Smith*", "</html>"});
    EXPECT_EQ(result.err, "");
    const ProcessResult version = run({cgiProgram(), "-v"});
    EXPECT_TRUE(version.exitedWith(0));
    EXPECT_EQ(version.out, "Quorlex Community version Linux x86_64: 1.10\n");
}

TEST(Package, TheConfigurationIsAConffileReadableByTheWebServerGroupOnly)
{
    const std::string path = root() + "/etc/quorlex.conf";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so one of those
    // set by mistake fails the comparison too.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_uid, 0u);
    const group* webServer = getgrnam("www-data");
    // The group is looked up by name since its number may differ between systems. getgrnam gives
    // null where the group does not exist, and the next line reads through the pointer.
    ASSERT_NE(webServer, nullptr);
    EXPECT_EQ(status.st_gid, webServer->gr_gid);

    const ProcessResult conffiles = run({"dpkg-deb", "--info", std::getenv("QUORLEX_PACKAGE_DEB"), "conffiles"});
    // The whole list is compared, so a conffile added to the package must be added here as well.
    EXPECT_EQ(conffiles.out, "/etc/apache2/conf-available/quorlex.conf\n"
                             "/etc/lighttpd/conf-available/50-quorlex.conf\n"
                             "/etc/quorlex.conf\n");

    // The unpacked file is read where the build put it, by this user; as
    // the web server's user the installation test checks the installed one.
    const ProcessResult check = run({root() + "/usr/sbin/quorlex-check", "--user", std::string(getpwuid(geteuid())->pw_name), path});
    EXPECT_TRUE(check.exitedWith(0)) << check;
    EXPECT_EQ(check.out, path + ": no errors\n");
}

TEST(Package, PagesSampleAndSnippetsAreInTheirPlaces)
{
    for (const char* file : {"/usr/share/man/man8/quorlex.cgi.8.gz", "/usr/share/man/man8/quorlex-check.8.gz",
                             "/usr/share/man/man5/quorlex.conf.5.gz", "/usr/share/doc/quorlex/examples/quorlex.conf",
                             "/usr/share/doc/quorlex/examples/index.html", "/usr/share/doc/quorlex/examples/quorlex.css",
                             "/usr/share/doc/quorlex/copyright",
                             "/etc/apache2/conf-available/quorlex.conf",
                             "/etc/lighttpd/conf-available/50-quorlex.conf",
                             "/usr/share/locale/de/LC_MESSAGES/quorlex.mo", "/usr/share/locale/fr/LC_MESSAGES/quorlex.mo",
                             "/usr/share/locale/sv/LC_MESSAGES/quorlex.mo", "/usr/share/locale/es/LC_MESSAGES/quorlex.mo",
                             "/usr/share/locale/ja/LC_MESSAGES/quorlex.mo",
                             "/usr/share/locale/ar/LC_MESSAGES/quorlex.mo"}) {
        struct stat status {};
        // An expectation, not an assertion, so that one run names every missing file.
        EXPECT_EQ(stat((root() + file).c_str(), &status), 0) << file;
    }
    EXPECT_EQ(access((root() + "/usr/share/doc/quorlex/examples/trigger.sh").c_str(), X_OK), 0);
}

} // namespace
} // namespace quorlex::test
