// The load balancer's health check: 200 and "ok" while the configuration
// reads (and, when asked, the domain's directory answers), 503 and the
// reason otherwise, as plain text that no cache keeps.

#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// Runs the CGI program once per table row and compares its header block, the start of its body and
// its error output with the row's expectations. A row brings its own configuration text: a good
// one, one with another directory port and a short timeout, or an empty one for the missing file.
// The query "health" appears with both a good and a missing file, so its answer is shown to follow
// the configuration.
TEST(Health, AnswersWhatALoadBalancerReads)
{
    const std::string good = Config().text();
    // Both settings go on top of the standard text, so the row that uses it differs from the good
    // directory row in the configuration alone.
    const std::string unreachable = Config().setting("LdapPort:" + std::to_string(closedPort())).setting("LdapTimeout:2").text();
    struct Case {
        const char* name;
        std::string query;
        std::string config; // empty: a file that does not exist
        const char* status;
        std::string body;
    };
    const Case cases[] = {
        {"the file reads", "health", good, "200 OK", "ok"},
        {"the file reads, with a domain", "health&quorlexdomain=test", good, "200 OK", "ok"},
        {"the directory answers", "health=directory&quorlexdomain=test", good, "200 OK", "ok"},
        {"no file", "health", "", "503 Service Unavailable",
         "cannot read the configuration file /nonexistent/quorlex.conf: No such file or directory"},
        {"no such domain", "health&quorlexdomain=nope", good, "503 Service Unavailable",
         "ERROR: No domain defined for nope in "},
        {"the directory is down", "health=directory&quorlexdomain=test", unreachable, "503 Service Unavailable",
         "the directory's root DSE cannot be read: Can't contact LDAP server"},
        {"the directory without a domain", "health=directory", good, "503 Service Unavailable",
         "?health=directory needs the domain (quorlexdomain)"},
        {"another check", "health=disk", good, "503 Service Unavailable",
         "unknown health check \"disk\": ?health or ?health=directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CgiRequest request;
        request.query = c.query;
        if (c.config.empty()) {
            request.configPath = "/nonexistent/quorlex.conf";
        } else {
            request.config = c.config;
        }
        const CgiResult result = runCgi(request);
        // The whole header block is compared, so an extra or reordered header fails the row.
        EXPECT_EQ(result.headers(), std::string("Status: ") + c.status +
                                        "\nContent-Type: text/plain; charset=utf-8\nCache-Control: no-store");
        // Just the first c.body.size() characters are compared. The row for the domain nope relies
        // on this: its text ends at "in ", before the part that names the file.
        EXPECT_EQ(result.body().compare(0, c.body.size(), c.body), 0) << result.body();
        // Two booleans are compared: a 200 must leave the error output empty, and a 503 must write
        // something there.
        EXPECT_EQ(result.err.empty(), std::string(c.status) == "200 OK") << result.err;
    }
}

} // namespace
} // namespace quorlex::test
