// The error log as the web server keeps it: every message whole on its
// lines, written at once, so that requests served at the same time never
// split one another's messages; with LogRequestContext:T every message one
// line that names its request, domain and action.

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "WebServer.h"

namespace quorlex::test {
namespace {

// A search below an entry the directory does not hold: the library's
// report has a continuation line (the matched DN).
const std::string kMissingBase = "SearchBase:ou=Nowhere,dc=example,dc=org";
const std::string kSearch = "quorlexdomain=test&selectoption=name&searchfor=Roe";
const std::string kReport = "ldap_search: No such object (32)\n\tmatched DN: dc=example,dc=org\n";
const std::string kPrefix = R"(quorlex\[[0-9]+\] req=([0-9a-f]{16}) domain=test action=)";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ErrorLog, WithoutTheContextTheMessagesKeepTheirBytes)
{
    const CgiResult result = get(kSearch, Config().setting(kMissingBase));
    EXPECT_EQ(result.err, kReport);
}

TEST(ErrorLog, TheContextStartsEveryMessageOnOneLine)
{
    struct Case {
        const char* name;
        std::string query;
        std::string setting;
        std::string message; // after the prefix, as a pattern
    };
    const Case cases[] = {
        {"a library report with its matched DN", kSearch, kMissingBase,
         R"(search: ldap_search: No such object \(32\); matched DN: dc=example,dc=org)"},
        {"a wrong password", "quorlexdomain=test&info=Jane%20Roe", "ReadPassword:T\nReadBindDn:cn=reader,dc=example,dc=org\nReadBindPw:wrong",
         R"(info: ldap_bind: Invalid credentials \(49\))"},
        {"the program's own message before any action", kSearch, "VcardVersion:9",
         R"(-: ERROR: VcardVersion must be 2\.1, 3\.0 or 4\.0, not "9", in .*\.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = Config().setting("LogRequestContext:T").setting(c.setting).text();
        const CgiResult first = get(c.query, config);
        const CgiResult second = get(c.query, config);
        std::smatch one;
        std::smatch two;
        ASSERT_TRUE(std::regex_match(first.err, one, std::regex(kPrefix + c.message + "\n"))) << first.err;
        ASSERT_TRUE(std::regex_match(second.err, two, std::regex(kPrefix + c.message + "\n"))) << second.err;
        EXPECT_NE(one[1], two[1]) << "every request has an id of its own";
    }
}

// lighttpd starts a process for each request, all writing to the same
// breakage log at once.
TEST(ErrorLog, ConcurrentRequestsNeverSplitAMessage)
{
    constexpr int kRequests = 100;
    constexpr int kClients = 20;
    for (const bool context : {false, true}) {
        SCOPED_TRACE(context ? "with the context" : "without the context");
        Config config;
        config.setting(kMissingBase);
        if (context) {
            config.setting("LogRequestContext:T");
        }
        const WebServer server(config.text());
        std::vector<std::thread> clients;
        for (int client = 0; client < kClients; ++client) {
            clients.emplace_back([&server] {
                for (int i = 0; i < kRequests / kClients; ++i) {
                    server.get(kSearch);
                }
            });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        const std::string log = server.programErrors();
        if (!context) {
            std::string expected;
            for (int i = 0; i < kRequests; ++i) {
                expected += kReport;
            }
            EXPECT_EQ(log, expected);
            continue;
        }
        const std::regex whole(kPrefix + R"(search: ldap_search: No such object \(32\); matched DN: dc=example,dc=org)");
        const std::vector<std::string> lines = linesOf(log);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRequests)) << log;
        for (const std::string& line : lines) {
            EXPECT_TRUE(std::regex_match(line, whole)) << line;
        }
    }
}

} // namespace
} // namespace quorlex::test
