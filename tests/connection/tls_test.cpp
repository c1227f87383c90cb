// TLS to the directory, against a slapd of the test's own with a
// certificate from a test CA: ldaps:// and StartTLS for a search and a
// modify, a certificate from another CA refused, StartTLS required from a
// server without TLS refused before the bind password is sent.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Certificates.h"
#include "ConfigFile.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Peer.h"
#include "Slapd.h"
#include "config/DomainSettings.h"
#include "search/Listing.h"
#include "tests/search/SearchRequests.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

const char* const kNotice = "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n";

// One server for the whole program: ldap:// (with StartTLS) and ldaps://.
Slapd& tlsServer()
{
    static const std::unique_ptr<Slapd> server = [] {
        auto made = std::make_unique<Slapd>("tls");
        SlapdSetup setup;
        setup.globalLines = Certificates::shared().slapdLines();
        setup.ldaps = true;
        EXPECT_TRUE(made->configure(setup));
        EXPECT_TRUE(made->start());
        return made;
    }();
    return *server;
}

struct Transport {
    const char* name;
    std::string uri;
    bool startTls;
};

std::vector<Transport> transports()
{
    return {{"ldaps://", tlsServer().tlsUri(), false}, {"StartTLS", tlsServer().uri(), true}};
}

Config tlsConfig(const Transport& transport, const std::string& caFile)
{
    Config config(tlsServer().directory());
    config.setting("LdapUri:" + transport.uri).setting("LdapTLSCACertFile:" + caFile);
    if (transport.startTls) {
        config.setting("LdapStartTLS:T");
    }
    return config;
}

Fields updateRequest(const ScratchEntry& entry, const std::string& cn, const std::string& sn)
{
    return {{"quorlexdomain", Config::domain}, {"sn", sn},           {"updatepassword", "adminpw"},
            {"entrydn", entry.dn()},          {"ldapcn", cn}};
}

TEST(Tls, SearchAndModifyOverLdapsAndStartTls)
{
    // The same search in clear gives the page that TLS must give too.
    const CgiResult plain = search("surname", "Smith", Config(tlsServer().directory()));
    ASSERT_TRUE(plain.exitedWith(0)) << plain;
    ASSERT_IN_ORDER(plain.out, {"John Smith", "Number of matches:"});
    for (const Transport& transport : transports()) {
        SCOPED_TRACE(transport.name);
        const std::size_t logBefore = tlsServer().log().size();
        const CgiResult found = search("surname", "Smith", tlsConfig(transport, Certificates::shared().caFile()));
        ASSERT_TRUE(found.exitedWith(0)) << found;
        EXPECT_EQ(plain.out, found.out);
        EXPECT_EQ("", found.err);

        const std::string cn = uniqueName("Tls Person");
        const ScratchEntry entry = ScratchEntry::person(cn, {}, tlsServer().directory());
        const CgiResult updated =
            postForm(updateRequest(entry, cn, "Encrypted"), tlsConfig(transport, Certificates::shared().caFile()));
        ASSERT_TRUE(updated.exitedWith(0)) << updated;
        EXPECT_IN_ORDER(updated.out, {"<h2>Update Complete</h2>\n", "</body></html>"});
        EXPECT_EQ(tlsServer().directory().values(entry.dn(), "sn"), std::vector<std::string>{"Encrypted"});

        // Every session of the program was encrypted before its bind.
        const std::string log = tlsServer().log().substr(logBefore);
        EXPECT_EQ(2u, occurrences(log, "TLS established")) << log;
        if (transport.startTls) {
            EXPECT_EQ(2u, occurrences(log, "EXT oid=1.3.6.1.4.1.1466.20037")) << log;
        }
    }
}

std::string refusedPage(const std::string& server, const std::string& reason)
{
    return "ERROR: Unable to open a connection to LDAP server " + server + "</p>\n" + kNotice + reason +
           "\n</body></html>";
}

// The binds that the server logged on connections it accepted within log
// (a part of its log): lines of earlier connections may still arrive.
std::size_t bindsOnNewConnections(const std::string& log)
{
    std::vector<std::string> accepted;
    std::size_t binds = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("conn=");
        if (at == std::string::npos) {
            continue;
        }
        const std::string connection = line.substr(at, line.find(' ', at) - at);
        if (line.find(" ACCEPT from ") != std::string::npos) {
            accepted.push_back(connection);
        } else if (line.find(" BIND ") != std::string::npos &&
                   std::find(accepted.begin(), accepted.end(), connection) != accepted.end()) {
            ++binds;
        }
    }
    return binds;
}

const char* const kUntrusted = "the server's certificate must be signed by a CA that this site trusts.";

TEST(Tls, CertificateFromAnotherCaIsRefusedWithAClearPage)
{
    const std::vector<std::pair<Transport, std::string>> cases = {
        {transports()[0], std::string("No TLS connection could be made: Can't contact LDAP server. The server could "
                                      "not be reached, or the TLS handshake failed: ") + kUntrusted},
        {transports()[1], std::string("StartTLS failed: Connect error. The TLS handshake failed: ") + kUntrusted +
                              " Nothing was sent in clear."},
    };
    for (const auto& [transport, reason] : cases) {
        SCOPED_TRACE(transport.name);
        const std::size_t logBefore = tlsServer().log().size();
        const CgiResult result = search("surname", "Smith", tlsConfig(transport, Certificates::shared().otherCaFile()));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {"<h1>Results from database search:</h1>\n" + refusedPage(transport.uri, reason)});
        EXPECT_IN_ORDER(result.err, {transport.startTls ? "ldap_start_tls: Connect error (-11)\n"
                                                        : "ldap_connect: Can't contact LDAP server (-1)\n"});
        const std::string log = tlsServer().log().substr(logBefore);
        EXPECT_IN_ORDER(log, {" ACCEPT from "});
        EXPECT_EQ(0u, bindsOnNewConnections(log)) << log;
    }
}

// The certificate check is the domain's to choose: "never" accepts the
// certificate that the other CA cannot verify, "hard" with the right CA
// still connects.
TEST(Tls, RequireCertSettingAppliesToTheDomainsSessions)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LdapTLSRequireCert:never", Certificates::shared().otherCaFile()},
        {"LdapTLSRequireCert:hard", Certificates::shared().caFile()},
        {"LdapTLSRequireCert:Never", Certificates::shared().otherCaFile()},
    };
    for (const auto& [setting, caFile] : cases) {
        SCOPED_TRACE(setting);
        for (const Transport& transport : transports()) {
            SCOPED_TRACE(transport.name);
            Config config = tlsConfig(transport, caFile);
            config.setting(setting);
            const CgiResult result = search("name", "John Smith", config);
            ASSERT_TRUE(result.exitedWith(0)) << result;
            EXPECT_EQ(listedKeys(result.out), std::vector<std::string>{"John Smith"});
        }
    }
    // A word that is no level leaves the library's check (demand) in place
    // and says so in the error log.
    Config config = tlsConfig(transports()[0], Certificates::shared().otherCaFile());
    config.setting("LdapTLSRequireCert:sometimes");
    const CgiResult result = search("name", "John Smith", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"No TLS connection could be made"});
    EXPECT_IN_ORDER(result.err, {"LdapTLSRequireCert \"sometimes\" is none of never, allow, try, demand, hard: the "
                                 "client library's own setting applies\n",
                                 "ldap_connect: Can't contact LDAP server (-1)\n"});
}

// Each session has a TLS context of its own: a long-lived FastCGI worker
// serving domains with different CAs one after the other (this program's
// FastCGI run) keeps each domain's check.
TEST(Tls, DomainsWithDifferentCasTakeTurns)
{
    const Transport ldaps = transports()[0];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const CgiResult trusted = search("name", "John Smith", tlsConfig(ldaps, Certificates::shared().caFile()));
        ASSERT_TRUE(trusted.exitedWith(0)) << trusted;
        EXPECT_EQ(listedKeys(trusted.out), std::vector<std::string>{"John Smith"});
        const CgiResult other = search("name", "John Smith", tlsConfig(ldaps, Certificates::shared().otherCaFile()));
        ASSERT_TRUE(other.exitedWith(0)) << other;
        EXPECT_IN_ORDER(other.out, {"No TLS connection could be made"});
        EXPECT_TRUE(listedKeys(other.out).empty());
    }
}

// A long answer comes in many TLS records, which the session reads ahead
// of the library below TLS: every entry reaches the listing over each
// transport, in the order it has in clear.
TEST(Tls, ALongAnswerArrivesWholeOverEveryTransport)
{
    const auto dnsOver = [](const Config& config) {
        const ConfigFile file(config.text());
        DomainSettings settings;
        EXPECT_EQ(settings.readConfiguration(Config::domain).plain(), "");
        DirectorySearch search(settings, RenderMode::FullInfo);
        std::vector<std::string> dns;
        EXPECT_FALSE(search.open());
        EXPECT_EQ(search.run("(objectClass=*)"), LDAP_SUCCESS);
        search.visit([&dns](CollectedEntry& entry) { dns.push_back(entry.dn); });
        return dns;
    };
    const std::vector<std::string> plain = dnsOver(Config(tlsServer().directory()));
    ASSERT_GE(plain.size(), 20u);
    for (const Transport& transport : transports()) {
        EXPECT_EQ(dnsOver(tlsConfig(transport, Certificates::shared().caFile())), plain) << transport.name;
    }
}

TEST(Tls, UnreadableCaFileIsReportedBeforeAnyConnection)
{
    const CgiResult result = search("surname", "Smith", tlsConfig(transports()[0], "/nonexistent/ca.pem"));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {refusedPage(tlsServer().tlsUri(),
                                             "The TLS settings could not be used: the CA certificate file of the "
                                             "configuration could not be read.")});
    EXPECT_IN_ORDER(result.err, {"ldap_set_option(LDAP_OPT_X_TLS_NEWCTX) with LdapTLSCACertFile \"/nonexistent/ca.pem\" failed\n"});
}

TEST(Tls, StartTlsRequiredFromAServerWithoutTlsNeverSendsThePassword)
{
    Peer relay(Peer::Behaviour::Relay, Directory::fixture().port());
    Config config;
    config.setting("LdapPort:" + std::to_string(relay.port())).setting("LdapStartTLS:T");
    const std::string cn = uniqueName("Clear Person");
    const ScratchEntry entry = ScratchEntry::person(cn);
    const CgiResult result = postForm(updateRequest(entry, cn, "Never"), config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<h1>QUORLEX: Database Update</h1>\n<h2>" + cn + "</h2>" +
                                 refusedPage("127.0.0.1", "StartTLS failed: Protocol error (unsupported extended "
                                                          "operation). The server does not offer TLS. Nothing was "
                                                          "sent in clear.")});
    EXPECT_IN_ORDER(result.err, {"ldap_start_tls: Protocol error (2)\n\tadditional info: unsupported extended operation\n"});
    // The relay saw the StartTLS request and nothing after it.
    EXPECT_IN_ORDER(relay.received(), {"1.3.6.1.4.1.1466.20037"});
    EXPECT_TRUE(lacks(relay.received(), "adminpw"));
    EXPECT_TRUE(lacks(relay.received(), "cn=admin"));
    EXPECT_EQ(Directory::fixture().values(entry.dn(), "sn"), std::vector<std::string>{cn.substr(cn.rfind(' ') + 1)});

    // The same update without StartTLS sends the password in clear, which
    // shows that the relay sees it.
    Peer control(Peer::Behaviour::Relay, Directory::fixture().port());
    Config clear;
    clear.setting("LdapPort:" + std::to_string(control.port()));
    const CgiResult sent = postForm(updateRequest(entry, cn, "Clear"), clear);
    ASSERT_TRUE(sent.exitedWith(0)) << sent;
    EXPECT_IN_ORDER(sent.out, {"<h2>Update Complete</h2>"});
    EXPECT_IN_ORDER(control.received(), {"cn=admin,dc=example,dc=org", "adminpw"});
}

} // namespace
} // namespace quorlex::test
