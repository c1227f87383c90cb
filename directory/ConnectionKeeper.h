// The read connections a FastCGI worker keeps open from one request to
// the next, so that a search does not pay for connecting and binding each
// time. A connection is handed out again only for the same servers, the
// same transport and bounds and the same read identity; one bound for a
// change never comes here. A CGI run has no keeper.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "directory/Ldap.h"

class DomainSettings;

namespace directory {

// Everything that shapes a read connection: where it goes, how it is
// secured and bounded, and who it is bound as. The password is compared
// in memory only and never written anywhere.
struct ConnectionKey {
    std::string servers;
    int port = 0;
    std::string uris;
    bool startTls = false;
    std::string caFile;
    std::string requireCert;
    int connectTimeout = 0;
    int operationTimeout = 0;
    bool named = false; // bound as ReadBindDn, not anonymously
    std::string bindDn;
    std::string password;

    // The key of the domain's read identity.
    static ConnectionKey readIdentityOf(const DomainSettings& settings);
    bool operator==(const ConnectionKey& other) const;
};

class ConnectionKeeper {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionKeeper() = default;
    ~ConnectionKeeper();
    ConnectionKeeper(const ConnectionKeeper&) = delete;
    ConnectionKeeper& operator=(const ConnectionKeeper&) = delete;

    // Hands over a kept connection of that key, which is no longer kept,
    // or null. One that the server has closed meanwhile is closed here
    // and not handed out.
    LDAP* take(const ConnectionKey& key);

    // Keeps an open, bound connection until it has been idle for
    // idleSeconds; below 1 it is closed at once. When the keeper is full,
    // the one due to close first makes room.
    void keep(ConnectionKey key, LDAP* handle, int idleSeconds);

    // Closes the connections idle past their bound (or about to be);
    // returns the milliseconds until the next one is due, -1 for none.
    long closeIdle(Clock::time_point now = Clock::now());

    std::size_t size() const { return kept.size(); }

    // Connections kept at most, one for each read identity in use.
    static constexpr std::size_t kCapacity = 4;

private:
    struct Kept {
        ConnectionKey key;
        LDAP* handle;
        Clock::time_point due;
    };
    std::vector<Kept> kept;
};

} // namespace directory
