// Referrals of changes: a server that answers a change with a referral gets
// the user's identity and password sent on only to a server the
// administrator named (the domain's own or LdapReferralHosts), and only to
// the first three of a referral's URIs. The referring server is a peer of
// the suite's own; the referred servers are recording peers that must hear
// nothing, or the real test directory.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Peer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

const std::string kEntryDn = "cn=John Smith,ou=People,dc=example,dc=org";

struct ChangeCase {
    const char* name;
    const char* pageType;
    Fields fields;
    std::string failure; // what the page says when the change was not made
};

std::vector<ChangeCase> changes()
{
    return {
        {"update", "HtmlExtra",
         {{"sn", "Referred"}, {"updatepassword", "adminpw"}, {"entrydn", kEntryDn}, {"ldapcn", "John Smith"}},
         "<h2>Update Failed</h2>\nReferral\n"},
        {"update", "Html5",
         {{"sn", "Referred"}, {"updatepassword", "adminpw"}, {"entrydn", kEntryDn}, {"ldapcn", "John Smith"}},
         "The directory answered: Referral. Nothing was changed."},
        {"addition", "HtmlExtra",
         {{"adddn", "x"}, {"addpassword", "adminpw"}, {"fullname", "Referred Person"}, {"surname", "Person"}},
         "<h2>Entry addition failed</h2>\nReferral\n"},
        {"deletion", "HtmlMinimal", {{"deletepassword", "adminpw"}, {"delentry", kEntryDn}}, "Delete failed\nReferral\n"},
    };
}

CgiResult sendChange(const ChangeCase& change, int port, const std::vector<std::string>& settings)
{
    Config config;
    config.setting("LdapPort:" + std::to_string(port)).setting(std::string("PageType:") + change.pageType);
    config.setting("DeleteEntry:T").setting("AddAttribute:fullname:cn:T").setting("AddAttribute:surname:sn:T");
    config.setting("DefineAddDn:cn").setting("ObjectClass:inetOrgPerson").setting("LdapTimeout:1:2");
    for (const std::string& line : settings) {
        config.setting(line);
    }
    Fields fields = {{"quorlexdomain", Config::domain}};
    fields.insert(fields.end(), change.fields.begin(), change.fields.end());
    CgiRequest request;
    request.method = "POST";
    request.body = formBody(fields);
    request.config = config.text();
    return runCgi(request);
}

// Referrals to servers nobody configured: neither a host:port of its own
// (the listener of the test), nor another letter case of the scheme, nor
// another name of a named host gets a single byte.
TEST(Referral, ServerNobodyNamedHearsNothingAndTheChangeFails)
{
    Peer listener(Peer::Behaviour::Silent);
    const std::string port = std::to_string(listener.port());
    const std::vector<std::string> unnamed = {
        "ldap://127.0.0.1:" + port + "/" + kEntryDn,
        "LDAP://127.0.0.1:" + port,
        "Ldap://localhost:" + port + "/",
    };
    for (const std::string& uri : unnamed) {
        Peer referring(Peer::Behaviour::Refer, std::vector<std::string>{uri});
        for (const ChangeCase& change : changes()) {
            SCOPED_TRACE(uri + ", " + change.name + " on " + change.pageType);
            // The referring peer is named, and so is another port of the
            // listener's host: neither names the listener.
            const CgiResult result = sendChange(change, referring.port(), {"LdapReferralHosts:127.0.0.1:1 localhost"});
            ASSERT_TRUE(result.exitedWith(0)) << result;
            EXPECT_IN_ORDER(result.out, {change.failure});
            EXPECT_TRUE(lacks(result.out, "Complete"));
            EXPECT_IN_ORDER(result.err, {"referral to " + uri + " not followed: the server is neither one of the "
                                         "domain's own nor named in LdapReferralHosts\n"});
        }
    }
    EXPECT_EQ(0, listener.connections());
    EXPECT_EQ("", listener.received());
}

// A named server takes the change, whatever the letter case of the scheme.
TEST(Referral, NamedServerMakesTheChange)
{
    const Directory& directory = Directory::fixture();
    const std::string named = "127.0.0.1:" + std::to_string(directory.port());
    for (const std::string scheme : {"ldap", "LDAP"}) {
        SCOPED_TRACE(scheme);
        // A name of its own: other programs list the directory meanwhile.
        const std::string cn = uniqueName("Referred Person");
        ChangeCase addition = changes()[2];
        for (auto& [name, value] : addition.fields) {
            value = name == "fullname" ? cn : value;
        }
        const std::string dn = "cn=" + cn + ",ou=People,dc=example,dc=org";
        const RemoveAfter added(dn);
        Peer referring(Peer::Behaviour::Refer, std::vector<std::string>{scheme + "://" + named + "/"});
        const CgiResult result = sendChange(addition, referring.port(), {"LdapReferralHosts:" + named});
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {"<h2>Entry addition complete</h2>"}) << result;
        EXPECT_TRUE(directory.exists(dn));
    }
}

// A referral of twenty silent servers, all of them named: the first three
// are tried, the rest are not contacted, and the change fails.
TEST(Referral, AtMostThreeReferredServersAreTried)
{
    std::vector<std::unique_ptr<Peer>> silent;
    std::vector<std::string> uris;
    std::string hosts = "LdapReferralHosts:";
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<Peer>(Peer::Behaviour::Silent));
        const std::string named = "127.0.0.1:" + std::to_string(silent.back()->port());
        uris.push_back("ldap://" + named + "/");
        hosts += named + " ";
    }
    Peer referring(Peer::Behaviour::Refer, uris);
    const ChangeCase update = changes()[0];
    const CgiResult result = sendChange(update, referring.port(), {hosts});
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {update.failure});
    for (std::size_t i = 0; i < silent.size(); ++i) {
        SCOPED_TRACE(uris[i]);
        EXPECT_EQ(i < 3 ? 1 : 0, silent[i]->connections());
    }
    EXPECT_IN_ORDER(result.err, {"referral to " + uris[3] + " not followed: 3 referred servers were tried already\n",
                                 "referral to " + uris[19] + " not followed"});
}

} // namespace
} // namespace quorlex::test
