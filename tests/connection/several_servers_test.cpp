// Several directory servers named in LdapServer or LdapUri are tried in
// turn: with the first one down, or one whose connection never completes,
// the next one serves the search and the modify.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Peer.h"
#include "Slapd.h"
#include "tests/search/SearchRequests.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// One way of writing the same two servers in the configuration; the name appears in the trace of a
// failure.
struct ServerList {
    const char* name;
    std::vector<std::string> settings;
};

// The unavailable server comes first in each list, so a result can only come from the second. In
// the LdapUri case LdapServer names a host that cannot resolve, which shows that LdapUri takes its
// place.
std::vector<ServerList> lists(int unavailablePort)
{
    const std::string down = "127.0.0.1:" + std::to_string(unavailablePort);
    const std::string up = "127.0.0.1:" + std::to_string(Directory::fixture().port());
    return {
        {"LdapServer host:port list", {"LdapServer:" + down + " " + up}},
        {"LdapServer hosts with LdapPort", {"LdapServer:" + down + " 127.0.0.1"}},
        {"LdapUri list", {"LdapServer:ignored.invalid", "LdapUri:ldap://" + down + " ldap://" + up}},
    };
}

// Runs a search and an update for each list, with extra as one more setting unless it is empty.
void expectSearchAndModify(const std::vector<ServerList>& cases, const std::string& extra)
{
    for (const ServerList& list : cases) {
        SCOPED_TRACE(list.name);
        Config config;
        for (const std::string& line : list.settings) {
            config.setting(line);
        }
        if (!extra.empty()) {
            config.setting(extra);
        }
        const CgiResult found = search("name", "John Smith", config);
        ASSERT_TRUE(found.exitedWith(0)) << found;
        EXPECT_EQ(listedKeys(found.out), std::vector<std::string>{"John Smith"});

        const std::string cn = uniqueName("Second Server");
        // Each case changes an entry of its own, so a surname written by an earlier case cannot
        // make a later one pass.
        const ScratchEntry entry = ScratchEntry::person(cn);
        const CgiResult updated = postForm({{"quorlexdomain", Config::domain},
                                            {"sn", "Reached"},
                                            {"updatepassword", "adminpw"},
                                            {"entrydn", entry.dn()},
                                            {"ldapcn", cn}},
                                           config);
        ASSERT_TRUE(updated.exitedWith(0)) << updated;
        EXPECT_IN_ORDER(updated.out, {"<h2>Update Complete</h2>\n", "</body></html>"});
        // The value is read from the test directory itself, not through the server list under
        // test.
        EXPECT_EQ(Directory::fixture().values(entry.dn(), "sn"), std::vector<std::string>{"Reached"});
    }
}

TEST(SeveralServers, FirstServerDownTheNextOneServes)
{
    // A closed port refuses the connection at once, so this case needs no time limit.
    expectSearchAndModify(lists(closedPort()), "");
}

TEST(SeveralServers, FirstServerNeverCompletesTheConnectionTheNextOneServesAfterTheBound)
{
    // The peer has to live until the calls are over, since it is what keeps connections to its
    // port from completing. LdapTimeout:1 bounds the wait for it before the next server is tried.
    Peer queue(Peer::Behaviour::FullQueue);
    expectSearchAndModify(lists(queue.port()), "LdapTimeout:1");
}

// A local socket (ldapi://) serves like a network server.
TEST(SeveralServers, LocalSocketUri)
{
    // This test starts a server of its own, set up to listen on a local socket.
    Slapd local("ldapi");
    SlapdSetup setup;
    setup.ldapi = true;
    ASSERT_TRUE(local.configure(setup));
    ASSERT_TRUE(local.start());
    Config config(local.directory());
    config.setting("LdapUri:" + local.ldapiUri());
    const CgiResult found = search("name", "John Smith", config);
    ASSERT_TRUE(found.exitedWith(0)) << found;
    EXPECT_EQ(listedKeys(found.out), std::vector<std::string>{"John Smith"});
    // slapd logs PATH= for a client on a local socket and IP= for one on the network, so this line
    // shows which way the search came.
    EXPECT_IN_ORDER(local.log(), {"ACCEPT from PATH="});
}

} // namespace
} // namespace quorlex::test
