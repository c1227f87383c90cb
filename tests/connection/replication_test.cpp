// Replication with the directory server's own engine: two providers that
// replicate each other (mirror mode, syncrepl) and a read-only consumer
// that refers changes to them (updateref). Changes sent to the consumer
// are made at a provider with the same identity and reach every server;
// with one provider stopped, searches and changes go on through the other,
// and after it restarts no change made meanwhile is lost.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Certificates.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Slapd.h"
#include "tests/search/SearchRequests.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// The line registers the server it is written into as a consumer of provider. With
// type=refreshAndPersist the search stays open after the first copy, so later changes arrive as
// they are made. The retry value "1 +" means one second between attempts, without limit; servers
// that start before their provider, and those that lose it while it is stopped, depend on this to
// connect again.
std::string replicaOf(const Slapd& provider, int rid)
{
    return "syncrepl rid=" + std::to_string(rid) + " provider=" + provider.uri() +
           " bindmethod=simple binddn=\"cn=admin,dc=example,dc=org\" credentials=adminpw"
           " searchbase=\"dc=example,dc=org\" type=refreshAndPersist retry=\"1 +\" timeout=3\n";
}

// The shared part of every server's database section: the identity that
// replication writes with, the indexes syncrepl asks for, no size limit
// for the replicating account.
const char* const kReplicatedDatabase =
    "rootdn \"cn=replicator,dc=example,dc=org\"\n"
    "index entryCSN,entryUUID eq\n"
    "limits dn.exact=\"cn=admin,dc=example,dc=org\" size=unlimited time=unlimited\n";

// The three servers are shared by all tests of the suite, so each test works on a person with a
// name of its own and has to leave every server running. Changes reach the consumer only through
// the first provider: one made at the second goes to the first and from there to the consumer.
class Replication : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // All three objects exist before any is configured, because each provider's configuration
        // contains the URI of the other.
        first = std::make_unique<Slapd>("provider1");
        second = std::make_unique<Slapd>("provider2");
        consumer = std::make_unique<Slapd>("consumer");
        const std::string tls = Certificates::shared().slapdLines();
        auto provider = [&](Slapd& self, const Slapd& other, int serverId, bool load) {
            SlapdSetup setup;
            // The two providers need different server IDs, since the ID is part of the change
            // numbers by which they decide which change is newer. The same number serves as the
            // rid of the provider's single syncrepl line.
            setup.globalLines = tls + "moduleload syncprov\nserverID " + std::to_string(serverId) + "\n";
            // The order of these lines matters to slapd: the rootdn in the shared part has to
            // stand before syncrepl, and mirrormode is accepted only once the database is a
            // syncrepl consumer. Mirror mode lets a provider take changes from clients although it
            // is a replica too.
            setup.databaseLines = std::string(kReplicatedDatabase) + replicaOf(other, serverId) +
                                  "mirrormode on\noverlay syncprov\n";
            setup.load = load;
            ASSERT_TRUE(self.configure(setup));
        };
        // Only the first provider loads the test data; the second and the consumer start without
        // it and must get it by replication.
        provider(*first, *second, 1, true);
        provider(*second, *first, 2, false);
        SlapdSetup readOnly;
        readOnly.globalLines = tls;
        readOnly.ldaps = true;
        readOnly.load = false;
        // The consumer has no mirrormode line, so it answers a change with its updateref URIs, the
        // first provider before the second. As on the providers, these lines have to follow
        // syncrepl.
        readOnly.databaseLines = std::string(kReplicatedDatabase) + replicaOf(*first, 3) + "updateref " +
                                 first->uri() + "\nupdateref " + second->uri() + "\n";
        ASSERT_TRUE(consumer->configure(readOnly));
        for (Slapd* server : {first.get(), second.get(), consumer.get()}) {
            ASSERT_TRUE(server->start());
        }
        // Without this wait a test could begin while the second provider or the consumer is still
        // without the loaded entries.
        ASSERT_TRUE(converged("the start"));
    }

    static void TearDownTestSuite()
    {
        // The servers are dropped here, not when static objects are destroyed at the end of the
        // program.
        consumer.reset();
        second.reset();
        first.reset();
    }

    // The people below ou=People of one server, in one order whatever the
    // server's own: entries by DN, values sorted.
    static std::string people(const Slapd& server)
    {
        // No attributes are named, so operational ones such as entryCSN stay out of the
        // comparison. Unwrapped lines keep a long value in one piece.
        ProcessResult result = server.directory().runAs(
            "ldapsearch", Directory::admin, {"-LLL", "-o", "ldif_wrap=no", "-b", Directory::peopleBase, "(objectClass=*)"});
        if (!result.exitedWith(0)) {
            // This text takes the place of the entries, so an unreadable server shows up in the
            // message of converged() instead of ending the wait.
            return "(unreadable: " + describeStatus(result) + ")";
        }
        std::vector<std::string> entries;
        for (const Entry& entry : parseLdif(result.out)) {
            std::vector<std::string> lines;
            for (const auto& [name, value] : entry.attributes) {
                lines.push_back(name + ": " + value);
            }
            // The order in which a server returns attributes and values says nothing about their
            // content, so it must not count as a difference.
            std::sort(lines.begin(), lines.end());
            std::string text = "dn: " + entry.dn + "\n";
            for (const std::string& line : lines) {
                text += line + "\n";
            }
            entries.push_back(text);
        }
        std::sort(entries.begin(), entries.end());
        std::string all;
        for (const std::string& entry : entries) {
            all += entry + "\n";
        }
        return all;
    }

    // Waits, bounded, until every running server holds the same people;
    // the failure shows how they differ.
    static ::testing::AssertionResult converged(const std::string& after)
    {
        // Stopped servers are left out, as they could never catch up. At least one server has to
        // be running, because the first text is what the others are compared with.
        std::vector<Slapd*> running;
        for (Slapd* server : {first.get(), second.get(), consumer.get()}) {
            if (server->running()) {
                running.push_back(server);
            }
        }
        std::vector<std::string> texts;
        // 300 attempts with a pause of 100 ms make the 30 s of the failure message; the time of
        // the searches comes on top.
        for (int attempt = 0; attempt < 300; ++attempt) {
            texts.clear();
            for (Slapd* server : running) {
                texts.push_back(people(*server));
            }
            // Equal texts are not enough: servers that are all still empty, or all unreadable,
            // would agree too. The first text must therefore hold at least one entry.
            if (texts.front().find("dn: ") != std::string::npos &&
                std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t == texts.front(); })) {
                return ::testing::AssertionSuccess();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the servers still differ 30 s after " << after << ":";
        for (std::size_t i = 0; i < running.size(); ++i) {
            // The texts are those of the last attempt, since each attempt clears them only at its
            // start.
            failure << "\n---- " << running[i]->uri() << " ----\n" << texts[i];
        }
        return failure;
    }

    // Each call builds a new Config, so a test can add settings to its copy without changing what
    // the next call gets.
    static Config consumerConfig()
    {
        Config config(consumer->directory());
        config.setting("DeleteEntry:T").setting("DefineAddDn:cn").setting("ObjectClass:top");
        config.setting("ObjectClass:person").setting("ObjectClass:organizationalPerson");
        config.setting("ObjectClass:inetOrgPerson").setting("AddAttribute:fullname:cn:T");
        config.setting("AddAttribute:surname:sn:T");
        // The providers the consumer refers changes to.
        config.setting("LdapReferralHosts:127.0.0.1:" + std::to_string(first->port()) + " 127.0.0.1:" +
                       std::to_string(second->port()));
        return config;
    }

    // Sends the form that sets the surname of dn to sn. The caller's config alone decides which
    // server hears it first, the consumer or a provider.
    static CgiResult update(const std::string& dn, const std::string& cn, const std::string& sn, const Config& config)
    {
        return postForm({{"quorlexdomain", Config::domain},
                         {"sn", sn},
                         {"updatepassword", "adminpw"},
                         {"entrydn", dn},
                         {"ldapcn", cn}},
                        config);
    }

    static std::string personDn(const std::string& cn) { return "cn=" + dnValue(cn) + "," + Directory::peopleBase; }

    static std::unique_ptr<Slapd> first;
    static std::unique_ptr<Slapd> second;
    static std::unique_ptr<Slapd> consumer;
};

std::unique_ptr<Slapd> Replication::first;
std::unique_ptr<Slapd> Replication::second;
std::unique_ptr<Slapd> Replication::consumer;

TEST_F(Replication, ChangesThroughTheConsumerAreMadeAtTheProviderAndReachEveryServer)
{
    const std::string cn = uniqueName("Replicated Person");
    const std::string dn = personDn(cn);

    const CgiResult added = postForm({{"quorlexdomain", Config::domain},
                                      {"adddn", "x"},
                                      {"addpassword", "adminpw"},
                                      {"fullname", cn},
                                      {"surname", "Added"}},
                                     consumerConfig());
    ASSERT_TRUE(added.exitedWith(0)) << added;
    EXPECT_IN_ORDER(added.out, {"<h2>Entry addition complete</h2>\n" + dn + "\n", "</body></html>"});
    // No wait is needed here: the first provider is the first one the consumer refers to, so it
    // has made the change by the time the page is complete. The consumer gets it later, and is
    // read only after converged().
    EXPECT_TRUE(first->directory().exists(dn));
    ASSERT_TRUE(converged("the addition"));

    const CgiResult updated = update(dn, cn, "Updated", consumerConfig());
    ASSERT_TRUE(updated.exitedWith(0)) << updated;
    EXPECT_IN_ORDER(updated.out, {"<h2>Update Complete</h2>\n", "</body></html>"});
    EXPECT_EQ(first->directory().values(dn, "sn"), std::vector<std::string>{"Updated"});
    ASSERT_TRUE(converged("the update"));
    EXPECT_EQ(consumer->directory().values(dn, "sn"), std::vector<std::string>{"Updated"});

    const CgiResult deleted =
        postForm({{"quorlexdomain", Config::domain}, {"deletepassword", "adminpw"}, {"delentry", dn}}, consumerConfig());
    ASSERT_TRUE(deleted.exitedWith(0)) << deleted;
    EXPECT_IN_ORDER(deleted.out, {"<h2>Entry Deleted</h2>\n" + dn, "</body></html>"});
    EXPECT_FALSE(first->directory().exists(dn));
    ASSERT_TRUE(converged("the deletion"));
    EXPECT_FALSE(consumer->directory().exists(dn));
}

TEST_F(Replication, ReferralsAreFollowedOnlyToServersOfTheKindTheDomainAllows)
{
    const std::string cn = uniqueName("Guarded Person");
    const std::string dn = personDn(cn);
    ASSERT_TRUE(first->directory().add(ldifEntry(dn, {{"objectClass", "inetOrgPerson"}, {"cn", cn}, {"sn", "Before"}})));
    // The entry was added at the first provider, but the updates below are sent to the consumer,
    // so it has to arrive there first.
    ASSERT_TRUE(converged("the addition"));

    // ldaps:// only: the providers' ldap:// referrals are not followed.
    Config ldapsOnly = consumerConfig();
    ldapsOnly.setting("LdapUri:" + consumer->tlsUri()).setting("LdapTLSCACertFile:" + Certificates::shared().caFile());
    const CgiResult refused = update(dn, cn, "Weaker", ldapsOnly);
    ASSERT_TRUE(refused.exitedWith(0)) << refused;
    EXPECT_IN_ORDER(refused.out, {"<h2>Update Failed</h2>\nReferral\n", "</body></html>"});
    // The referral carries the entry's DN as part of a URL, where a space is written %20:
    // "cn=Guarded Person" becomes "cn=Guarded%20Person". The loop ends because the replacement
    // contains no space.
    std::string urlDn = dn;
    for (std::size_t at = urlDn.find(' '); at != std::string::npos; at = urlDn.find(' ')) {
        urlDn.replace(at, 1, "%20");
    }
    // Both referrals are refused, in the order of the updateref lines, and only then does the
    // modify end with the consumer's own answer, result code 10.
    EXPECT_IN_ORDER(refused.err, {"referral to " + first->uri() + "/" + urlDn + " not followed",
                                  ": the domain reaches its servers with ldaps:// only\n",
                                  "referral to " + second->uri() + "/" + urlDn + " not followed",
                                  "ldap_modify_s: Referral (10)\n"});
    EXPECT_EQ(first->directory().values(dn, "sn"), std::vector<std::string>{"Before"});

    // StartTLS: the provider is reached with StartTLS too.
    Config startTls = consumerConfig();
    startTls.setting("LdapUri:" + consumer->uri()).setting("LdapStartTLS:T");
    startTls.setting("LdapTLSCACertFile:" + Certificates::shared().caFile());
    // The log already holds sessions of earlier tests and of replication; only what is added after
    // this point may count.
    const std::size_t logBefore = first->log().size();
    const CgiResult followed = update(dn, cn, "Protected", startTls);
    ASSERT_TRUE(followed.exitedWith(0)) << followed;
    EXPECT_IN_ORDER(followed.out, {"<h2>Update Complete</h2>\n", "</body></html>"});
    EXPECT_EQ(first->directory().values(dn, "sn"), std::vector<std::string>{"Protected"});
    const std::string log = first->log().substr(logBefore);
    // The OID is that of the StartTLS operation. The order is the point: TLS must be established
    // before the bind that carries the password.
    EXPECT_IN_ORDER(log, {"EXT oid=1.3.6.1.4.1.1466.20037", "TLS established", "BIND dn=\"cn=admin,dc=example,dc=org\"",
                          "MOD dn=\"" + dn + "\""});
    ASSERT_TRUE(converged("the update"));
}

TEST_F(Replication, WithOneProviderStoppedWorkGoesOnAndNothingIsLostAfterItsRestart)
{
    const std::string cn = uniqueName("Resilient Person");
    const std::string dn = personDn(cn);
    ASSERT_TRUE(first->directory().add(ldifEntry(dn, {{"objectClass", "inetOrgPerson"}, {"cn", cn}, {"sn", "Before"}})));
    ASSERT_TRUE(converged("the addition"));

    // The consumer now has no source of changes, so until the restart the test reads results from
    // the second provider only.
    first->stop();
    // The search names both providers; the stopped one is passed over.
    Config providers(second->directory());
    // The stopped provider stands first in the list, so an answer shows that the program went on
    // to the second.
    providers.setting("LdapUri:" + first->uri() + " " + second->uri());
    const CgiResult found = search("name", cn, providers);
    ASSERT_TRUE(found.exitedWith(0)) << found;
    EXPECT_EQ(listedKeys(found.out), std::vector<std::string>{cn});

    // The consumer refers the change to both; the second provider makes it.
    const CgiResult updated = update(dn, cn, "While Stopped", consumerConfig());
    ASSERT_TRUE(updated.exitedWith(0)) << updated;
    EXPECT_IN_ORDER(updated.out, {"<h2>Update Complete</h2>\n", "</body></html>"});
    EXPECT_EQ(second->directory().values(dn, "sn"), std::vector<std::string>{"While Stopped"});
    // This update goes to the providers directly, without a referral, and overwrites the value
    // just written through the consumer.
    const CgiResult viaProviders = update(dn, cn, "Through The List", providers);
    ASSERT_TRUE(viaProviders.exitedWith(0)) << viaProviders;
    EXPECT_IN_ORDER(viaProviders.out, {"<h2>Update Complete</h2>\n", "</body></html>"});

    ASSERT_TRUE(first->start());
    // The first provider still has "Before" and must fetch the newer value from the second; the
    // consumer can get it only after that. Finding "Through The List" on both shows that the old
    // value did not win.
    ASSERT_TRUE(converged("the restart"));
    EXPECT_EQ(first->directory().values(dn, "sn"), std::vector<std::string>{"Through The List"});
    EXPECT_EQ(consumer->directory().values(dn, "sn"), std::vector<std::string>{"Through The List"});
}

} // namespace
} // namespace quorlex::test
