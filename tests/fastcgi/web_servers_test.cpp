// The program behind real web servers as a FastCGI application: lighttpd
// with mod_fastcgi starting the workers itself (bin-path), and nginx
// passing requests to a worker that spawn-fcgi started. A search gives the
// bytes of the CGI gateway, a modify changes the entry, and the program's
// error messages reach the server's error log.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Config.h"
#include "Directory.h"
#include "CgiRun.h"
#include "Expect.h"
#include "WebServer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct GatewayCase {
    const char* name;
    Gateway gateway;
};

TEST(WebServers, SearchAndModifyThroughFastCgi)
{
    const std::string cn = uniqueName("Fcgi Server");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    const std::string surname = cn.substr(cn.rfind(' ') + 1);
    const std::string config = Config().setting("UpdatePassword:F").text();
    const std::string searchQuery =
        formBody({{"quorlexdomain", "test"}, {"selectoption", "surname"}, {"searchfor", surname}});

    const WebServer cgi(config);
    const HttpResponse reference = cgi.get(searchQuery);
    ASSERT_EQ(reference.status, 200) << reference.body;
    EXPECT_IN_ORDER(reference.body, {cn, "Number of matches:1"});

    const GatewayCase gateways[] = {{"lighttpd mod_fastcgi", Gateway::LighttpdFastCgi},
                                    {"nginx and spawn-fcgi", Gateway::NginxFastCgi}};
    for (const GatewayCase& c : gateways) {
        SCOPED_TRACE(c.name);
        const WebServer server(config, "", c.gateway);
        // The links back to the program name the server's own port.
        const std::string expected = replaced(reference.body, ":" + std::to_string(cgi.port()) + "/",
                                              ":" + std::to_string(server.port()) + "/");
        for (int again = 0; again < 2; ++again) {
            const HttpResponse found = server.get(searchQuery);
            EXPECT_EQ(found.status, 200);
            EXPECT_EQ(found.body, expected);
        }
        for (const std::string& value : {std::string("After ") + c.name, std::string("Before")}) {
            const HttpResponse changed = server.post(formBody(
                {{"quorlexdomain", "test"}, {"entrydn", entry.dn()}, {"ldapcn", cn}, {"givenName", value}}));
            EXPECT_EQ(changed.status, 200);
            EXPECT_IN_ORDER(changed.body, {"<h2>" + cn + "</h2>", "<h2>Update Complete</h2>\n", "</body></html>"});
            EXPECT_EQ(Directory::fixture().values(entry.dn(), "givenName"), std::vector<std::string>{value});
        }
        const HttpResponse unnamed = server.get("searchfor=x");
        EXPECT_IN_ORDER(unnamed.body, {"Message: Domain not specified. Error in HTML form.\n"});
        const std::string log = server.programErrors();
        // nginx leaves the final full stop out of the line it logs.
        EXPECT_NE(log.find("quorlex: Domain not specified. Error in HTML form"), std::string::npos) << log;
    }
}

} // namespace
} // namespace quorlex::test
