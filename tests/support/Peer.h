// A small LDAP peer on 127.0.0.1 that misbehaves on purpose, or relays to a
// real server and records what the client sent. It serves every
// connection from one thread of the test program until the object goes.
//
//   Peer silent(Peer::Behaviour::Silent);
//   config.setting("LdapPort:" + std::to_string(silent.port()));
#ifndef QUORLEX_TESTS_SUPPORT_PEER_H
#define QUORLEX_TESTS_SUPPORT_PEER_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorlex::test {

class Peer {
public:
    enum class Behaviour {
        // Accepts and never answers.
        Silent,
        // Answers the first request with bytes that are no LDAP message.
        Garbage,
        // Answers a bind with success, then never answers again.
        BindThenStall,
        // Answers a bind with success, then starts an answer that announces
        // a megabyte and sends one byte of it every 100 ms.
        BindThenDrip,
        // The same, one byte every five seconds.
        BindThenSlowDrip,
        // Completes no connection at all: the listen queue is kept full, so
        // a client's connect waits.
        FullQueue,
        // Relays every connection to 127.0.0.1:upstreamPort and records
        // what the clients sent.
        Relay,
        // Answers a bind with success and every other request with a
        // referral to the given URIs, as a read-only replica does.
        Refer,
    };

    explicit Peer(Behaviour behaviour, int upstreamPort = 0);
    Peer(Behaviour behaviour, std::vector<std::string> referrals);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port() const { return port_; }
    // Every byte the clients sent, connections one after the other.
    std::string received() const;
    int connections() const { return connections_; }

private:
    void serve();
    bool dripping() const;

    Behaviour behaviour_;
    int upstreamPort_;
    std::vector<std::string> referrals_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    int queueFiller_ = -1;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

} // namespace quorlex::test

#endif
