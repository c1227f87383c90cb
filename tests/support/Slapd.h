// A slapd of a test's own, beside the shared test directory: for servers
// that a test configures (TLS, replication) or stops and starts again. It
// uses the test directory's configuration (tests/fixture/slapd.conf.in:
// schema, limits, access rules) with lines of the test's own added, and
// listens on 127.0.0.1 only.
//
//   Slapd server("tls");
//   server.configure({Certificates::shared().slapdLines(), "", true, true});
//   ASSERT_TRUE(server.start());
//   request.config = Config(server.directory()).text();
//
// The ports are chosen when the object is made, so configurations that
// name each other (replication) can be written before any server starts,
// and a restarted server keeps its address. The server is stopped and its
// state removed when the object goes; it also ends with the test program.
#ifndef QUORLEX_TESTS_SUPPORT_SLAPD_H
#define QUORLEX_TESTS_SUPPORT_SLAPD_H

#include "Directory.h"
#include "Ports.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace quorlex::test {

struct SlapdSetup {
    // Lines before the database section (TLS, serverID, moduleload).
    std::string globalLines;
    // Lines at the end of the database section (syncrepl, overlays).
    std::string databaseLines;
    // Load the test directory's entries (tests/fixture/fixture.ldif)
    // before the first start; false starts with an empty database.
    bool load = true;
    // Listen on ldaps:// too (on tlsPort()).
    bool ldaps = false;
    // Listen on a local socket too (ldapiUri()).
    bool ldapi = false;
};

class Slapd {
public:
    explicit Slapd(const std::string& name);
    ~Slapd();
    Slapd(const Slapd&) = delete;
    Slapd& operator=(const Slapd&) = delete;

    // Writes slapd.conf and loads the database. A failure is a test failure.
    ::testing::AssertionResult configure(const SlapdSetup& setup);
    // Starts the server and waits, bounded, until it answers on uri().
    ::testing::AssertionResult start();
    // Stops it (SIGTERM, then SIGKILL); the database stays for start().
    void stop();
    bool running() const { return pid_ > 0; }

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    std::string uri() const;    // ldap://127.0.0.1:PORT
    std::string tlsUri() const; // ldaps://127.0.0.1:TLSPORT
    std::string ldapiUri() const; // ldapi:// and the socket's path, URL-encoded
    // The ldap-utils tools and the test configuration against uri().
    const Directory& directory() const { return *directory_; }
    const std::string& stateDir() const { return state_; }
    // Everything the server logged (stats level) over all its starts.
    std::string log() const;

private:
    std::string name_;
    std::string state_;
    int port_ = 0;
    int tlsPort_ = 0;
    bool ldaps_ = false;
    bool ldapi_ = false;
    pid_t pid_ = -1;
    std::string earlierLogs_;
    std::unique_ptr<Directory> directory_;
};

} // namespace quorlex::test

#endif
