// Two hosts behind one balancer: nginx takes turns between two FastCGI
// workers on TCP ports, each with its own state directory. A change's
// result page comes through the other host (with a shared result key; a
// record folder of one host is no help to the other), and a host that dies
// during a run leaves the other to answer every request, with no change
// lost or made twice.

#include <deque>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "WebServer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

Config hostConfig()
{
    Config config;
    config.setting("PageType:Html5").setting("DeleteEntry:T").setting("ChangeRecordDirectory:@HOST@/records");
    for (const char* line : {"AddAttribute:given:givenName:F", "AddAttribute:surname:sn:T", "ObjectClass:top",
                             "ObjectClass:person", "ObjectClass:organizationalPerson", "ObjectClass:inetOrgPerson",
                             "DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"}) {
        config.setting(line);
    }
    return config;
}

// The query of the redirect's result page.
std::string resultQuery(const HttpResponse& response)
{
    std::smatch match;
    static const std::regex location("\r\nLocation: [^\r\n]*\\?([^\r\n]+)");
    return std::regex_search(response.headers, match, location) ? match[1].str() : std::string();
}

HttpResponse addPerson(const WebServer& server, const std::string& given, const std::string& surname)
{
    return server.post(formBody({{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"},
                                 {"given", given}, {"surname", surname}}));
}

TEST(SeveralHosts, TheResultPageOfAChangeComesThroughTheOtherHost)
{
    WorkDir work;
    std::ofstream(work.file("key")) << "a key of at least thirty-two bytes, the same on both hosts";
    struct Case {
        const char* name;
        std::string config;
        int status;
    };
    const Case cases[] = {
        {"a record folder per host", hostConfig().text(), 404},
        {"a shared result key", hostConfig().setting("ChangeResultKeyFile:" + work.file("key")).text(), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WebServer server(c.config, "", Gateway::NginxTwoHosts);
        const std::string surname = uniqueName("Hosts").substr(6);
        const RemoveAfter added("cn=Two " + surname + ",ou=People,dc=example,dc=org");
        const HttpResponse change = addPerson(server, "Two", surname);
        ASSERT_EQ(change.status, 303) << change.headers << change.body;
        const HttpResponse result = server.get(resultQuery(change));
        EXPECT_EQ(result.status, c.status) << result.body;
        if (c.status == 200) {
            EXPECT_IN_ORDER(result.body, {"<h1>Entry added</h1>", "<strong>Two " + surname + "</strong> was added."});
        }
        // The balancer took turns: the host that made the change shows it
        // from its records too.
        if (c.status == 404) {
            EXPECT_EQ(server.get(resultQuery(change)).status, 200);
        }
    }
}

TEST(SeveralHosts, AHostThatDiesLeavesEveryRequestToTheOther)
{
    WebServer server(hostConfig().text(), "", Gateway::NginxTwoHosts);
    const std::string search = formBody({{"quorlexdomain", "test"}, {"selectoption", "surname"}, {"searchfor", "Roe"}});
    const HttpResponse first = server.get(search);
    ASSERT_EQ(first.status, 200);
    EXPECT_IN_ORDER(first.body, {"<h1>", "Roe"});
    for (int i = 0; i < 30; ++i) {
        if (i == 10) {
            server.killHost(0);
        }
        const HttpResponse found = server.get(search);
        EXPECT_EQ(found.status, 200) << "search " << i;
        EXPECT_EQ(found.body, first.body) << "search " << i;
    }
    const std::string surname = uniqueName("Survivor").substr(9);
    std::deque<RemoveAfter> cleanup;
    for (int i = 0; i < 4; ++i) {
        const std::string given = "Given" + std::to_string(i);
        cleanup.emplace_back("cn=" + given + " " + surname + ",ou=People,dc=example,dc=org");
        const HttpResponse change = addPerson(server, given, surname);
        EXPECT_EQ(change.status, 303) << change.body;
        EXPECT_TRUE(Directory::fixture().exists("cn=" + given + " " + surname + ",ou=People,dc=example,dc=org"));
    }
    EXPECT_EQ(Directory::fixture().search("(sn=" + surname + ")").size(), 4u) << "every change made once";
}

} // namespace
} // namespace quorlex::test
