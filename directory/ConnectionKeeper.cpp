/*
 * Holds idle LDAP handles between requests, each with the key it was opened for and the time it is
 * due to close. A handle has one owner at a time: take removes it from the list and gives it to
 * the caller, and keep takes it back. Handles still in the list are unbound when they fall due,
 * when a full list needs room, or when the keeper is destroyed.
 */
#include "directory/ConnectionKeeper.h"

#include <poll.h>

#include <algorithm>
#include <tuple>

#include "config/DomainSettings.h"

namespace directory {

namespace {

// Closing a little early spares the worker waking up twice.
constexpr std::chrono::milliseconds kEarly(10);

void unbind(LDAP* handle) { ldap_unbind_ext(handle, nullptr, nullptr); }

// An idle connection has nothing to read: a readable socket is one the
// server closed (a restart, its own idle limit) or announced the end of.
bool stillOpen(LDAP* handle)
{
    int descriptor = -1;
    if (ldap_get_option(handle, LDAP_OPT_DESC, &descriptor) != LDAP_OPT_SUCCESS || descriptor < 0) {
        return false;
    }
    pollfd peer{descriptor, POLLIN | POLLRDHUP, 0};
    // With a timeout of 0 poll returns at once; only 0, no event at all, counts as open, so an
    // error closes the connection too.
    return poll(&peer, 1, 0) == 0;
}

} // namespace

ConnectionKey ConnectionKey::readIdentityOf(const DomainSettings& settings)
{
    ConnectionKey key;
    key.servers = settings.getLdapServer();
    key.port = settings.getLdapPort();
    key.uris = settings.getLdapUri();
    key.startTls = settings.getLdapStartTLS();
    key.caFile = settings.getLdapTLSCACertFile();
    key.requireCert = settings.getLdapTLSRequireCert();
    key.connectTimeout = settings.getLdapConnectTimeout();
    key.operationTimeout = settings.getLdapOperationTimeout();
    key.named = settings.getReadPassword();
    // An anonymous key leaves DN and password empty, so differences in unused credentials do not
    // keep two such keys from matching.
    if (key.named) {
        key.bindDn = settings.getReadBindDn();
        key.password = settings.getReadBindPw();
    }
    return key;
}

bool ConnectionKey::operator==(const ConnectionKey& other) const
{
    // A field added to the key must be added here too, or connections that differ in it would be
    // handed out for each other.
    const auto fields = [](const ConnectionKey& k) {
        return std::tie(k.servers, k.port, k.uris, k.startTls, k.caFile, k.requireCert, k.connectTimeout,
                        k.operationTimeout, k.named, k.bindDn, k.password);
    };
    return fields(*this) == fields(other);
}

ConnectionKeeper::~ConnectionKeeper()
{
    for (const Kept& connection : kept) {
        unbind(connection.handle);
    }
}

LDAP* ConnectionKeeper::take(const ConnectionKey& key)
{
    // Overdue connections go first, so the search below cannot find one.
    closeIdle();
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&key](const Kept& connection) { return connection.key == key; });
    if (found == kept.end()) {
        return nullptr;
    }
    LDAP* handle = found->handle;
    // The entry leaves the list before the check, so a dead handle is unbound once and not again
    // by the destructor.
    kept.erase(found);
    if (!stillOpen(handle)) {
        unbind(handle);
        return nullptr;
    }
    return handle;
}

void ConnectionKeeper::keep(ConnectionKey key, LDAP* handle, int idleSeconds)
{
    if (handle == nullptr) {
        return;
    }
    // Ownership has passed to the keeper even here, so the caller must not use the handle after
    // this call.
    if (idleSeconds < 1) {
        unbind(handle);
        return;
    }
    // Removing one entry from a full list of 4 leaves 3, so the new one brings it back to 4 at
    // most.
    if (kept.size() >= kCapacity) {
        const auto oldest = std::min_element(kept.begin(), kept.end(),
                                             [](const Kept& a, const Kept& b) { return a.due < b.due; });
        unbind(oldest->handle);
        kept.erase(oldest);
    }
    kept.push_back({std::move(key), handle, Clock::now() + std::chrono::seconds(idleSeconds)});
}

long ConnectionKeeper::closeIdle(Clock::time_point now)
{
    long next = -1;
    for (auto connection = kept.begin(); connection != kept.end();) {
        // With connections due in 8, 500 and 2000 ms, the first is closed now and the result is
        // 500.
        if (connection->due <= now + kEarly) {
            unbind(connection->handle);
            connection = kept.erase(connection);
            continue;
        }
        const long wait =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(connection->due - now).count());
        // What remains is due in more than 10 ms, so a wait is never negative and -1 can stand for
        // an empty list.
        next = next < 0 ? wait : std::min(next, wait);
        ++connection;
    }
    return next;
}

} // namespace directory
