/*
 * Listens on a loopback port the kernel picks and plays an LDAP server whose answers depend on the
 * chosen behaviour. Except for FullQueue, the constructor ends by starting serve on a thread of
 * its own, which polls the stop pipe, the listener and the open connections. Bytes from a client
 * are recorded; they are relayed, or collected until firstMessage finds a whole request that the
 * BER helpers can answer. mutex_ guards the recorded bytes and the referral list, which both
 * threads use. The destructor wakes the thread through the pipe and joins it before closing the
 * descriptors it polls.
 */
#include "Peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace quorlex::test {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
// into an error instead of a SIGPIPE that could end the test program; on an error the rest is
// dropped silently.
void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// The message id of the first complete LDAP message in buffer and its
// protocol operation tag; false while the message is incomplete. Only the
// length forms a client writes (short, and long up to four bytes) occur.
bool firstMessage(const std::string& buffer, std::size_t& size, int& id, unsigned char& operation) {
    // char may be signed, so without the cast a byte such as 0x82 would compare as negative.
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(buffer[at]); };
    // Reads a BER length and moves at past it. A first byte below 0x80 is the length itself;
    // otherwise its low seven bits count the bytes that follow, highest first: 82 01 00 gives 256.
    // It returns false when the buffer ends too early.
    auto length = [&](std::size_t& at, std::size_t& value) {
        if (at >= buffer.size())
            return false;
        const unsigned char first = byte(at++);
        if (first < 0x80) {
            value = first;
            return true;
        }
        value = 0;
        for (int n = first & 0x7f; n > 0; --n) {
            if (at >= buffer.size())
                return false;
            value = value << 8 | byte(at++);
        }
        return true;
    };
    std::size_t at = 1, total = 0, idLength = 0;
    if (buffer.size() < 2 || byte(0) != 0x30 || !length(at, total))
        return false;
    // size covers the header as well as the content: for 30 0c, at is 2 and total 12, so the
    // message takes 14 bytes. The caller erases that many, and may use size only when the result
    // is true.
    size = at + total;
    if (buffer.size() < size || byte(at) != 0x02)
        return false;
    ++at;
    if (!length(at, idLength))
        return false;
    // The id is put together with the highest byte first: 01 02 gives 258.
    id = 0;
    for (std::size_t i = 0; i < idLength; ++i)
        id = id << 8 | byte(at + i);
    operation = byte(at + idLength);
    return true;
}

// The outer length 0x0c counts 3 bytes for the id element and 9 for the response. The id takes a
// single byte, which fits the values 0 to 127. Both literals are given with their lengths because
// the second contains zero bytes, at which a plain C string would end.
std::string successfulBind(int id) {
    // LDAPMessage { messageID, BindResponse { resultCode success, "", "" } }
    return std::string("\x30\x0c\x02\x01", 4) + static_cast<char>(id) + std::string("\x61\x07\x0a\x01\x00\x04\x00\x04\x00", 9);
}

// One BER element with a definite length.
std::string element(unsigned char tag, const std::string& content) {
    // Content below 128 bytes takes one length byte. Longer content takes a count byte with the
    // top bit set and then the length: 300 bytes give 82 01 2c.
    std::string length;
    if (content.size() < 0x80) {
        length = std::string(1, static_cast<char>(content.size()));
    } else {
        // Each byte is inserted at the front, so the lowest, which is taken first, ends up last.
        for (std::size_t n = content.size(); n > 0; n >>= 8)
            length.insert(length.begin(), static_cast<char>(n & 0xff));
        length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
    }
    return std::string(1, static_cast<char>(tag)) + length + content;
}

std::string messageId(int id) {
    std::string bytes;
    // The body runs at least once, so that id 0 still yields one byte.
    do {
        bytes.insert(bytes.begin(), static_cast<char>(id & 0xff));
        id >>= 8;
    } while (id > 0);
    // BER integers are signed. Without the leading zero byte, id 128 (80) would be read as -128;
    // with it the content is 00 80.
    if (static_cast<unsigned char>(bytes[0]) & 0x80)
        bytes.insert(bytes.begin(), '\0');
    return element(0x02, bytes);
}

// The result of the request's kind with code referral (10) and the URIs;
// empty for a request that has no answer (unbind, abandon).
std::string referral(int id, unsigned char operation, const std::vector<std::string>& uris) {
    unsigned char response = 0;
    switch (operation) {
    case 0x63: response = 0x65; break; // search
    case 0x66: response = 0x67; break; // modify
    case 0x68: response = 0x69; break; // add
    case 0x4a: response = 0x6b; break; // delete
    case 0x6c: response = 0x6d; break; // modify DN
    case 0x6e: response = 0x6f; break; // compare
    // sendAll sends nothing for an empty string, so serve passes the result on without a check.
    default: return std::string();
    }
    std::string referred;
    for (const std::string& uri : uris)
        referred += element(0x04, uri);
    // The fields follow the order of an LDAP result: code, matched DN, diagnostic message, and
    // then the referral list under its context tag.
    const std::string result = element(0x0a, "\x0a") + element(0x04, "") + element(0x04, "") + element(0xa3, referred);
    return element(0x30, messageId(id) + element(response, result));
}

// One client and what is known of it. A descriptor of -1 means none or already closed; a client of
// -1 also marks the entry for removal at the end of the round.
struct Connection {
    int client = -1;
    int upstream = -1;
    // Bytes received but not yet taken off as whole messages; one message may arrive in several
    // pieces.
    std::string pending;
    bool bound = false;
    bool dripping = false;
};

} // namespace

Peer::Peer(Behaviour behaviour, std::vector<std::string> referrals) : Peer(behaviour) {
    // The delegated constructor has already started the thread, which reads referrals_ under the
    // same lock.
    std::lock_guard<std::mutex> lock(mutex_);
    referrals_ = std::move(referrals);
}

Peer::Peer(Behaviour behaviour, int upstreamPort) : behaviour_(behaviour), upstreamPort_(upstreamPort) {
    // Non-blocking, so that each round accepts every connection waiting.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Port 0 lets the kernel choose a free port; getsockname then reports which one it was.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        // Tests start many runs at once against one peer: a short queue
        // would drop connection requests that a loaded machine has not
        // accepted yet, and the client's retry comes after its bound.
        listen(listener_, behaviour == Behaviour::FullQueue ? 0 : SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test peer cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    if (behaviour == Behaviour::FullQueue) {
        // One connection that is never accepted fills the queue; the
        // kernel then drops further connection requests unanswered.
        queueFiller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target = loopback(port_);
        connect(queueFiller_, reinterpret_cast<sockaddr*>(&target), sizeof target);
        // No thread and no pipe exist in this case; the destructor checks for both.
        return;
    }
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("the test peer cannot make a pipe");
    // This comes last because serve uses the listener and the pipe from its first round on.
    thread_ = std::thread([this] { serve(); });
}

Peer::~Peer() {
    // The byte ends poll at once. The join must come before the closing below, or the thread could
    // still be using the descriptors.
    if (thread_.joinable()) {
        (void)!write(stopPipe_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1], queueFiller_})
        if (fd >= 0)
            close(fd);
}

bool Peer::dripping() const {
    return behaviour_ == Behaviour::BindThenDrip || behaviour_ == Behaviour::BindThenSlowDrip;
}

std::string Peer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void Peer::serve() {
    std::vector<Connection> connections;
    auto lastDrip = std::chrono::steady_clock::now();
    for (;;) {
        // The list is rebuilt in each round: slot 0 is the stop pipe, slot 1 the listener, and
        // then come each connection's client and, if it has one, its upstream. The loop below
        // reads the slots back in the same order, so connections must not gain or lose entries in
        // between.
        std::vector<pollfd> fds = {{stopPipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Connection& c : connections) {
            fds.push_back({c.client, POLLIN, 0});
            if (c.upstream >= 0)
                fds.push_back({c.upstream, POLLIN, 0});
        }
        // The timeout of 100 ms brings the loop round to the drip below even when no descriptor
        // has an event.
        poll(fds.data(), fds.size(), 100);
        if (fds[0].revents)
            break;
        std::size_t next = 2;
        for (Connection& c : connections) {
            // Both slots are consumed before any continue, which keeps next in step with the
            // following connections.
            const short clientEvents = fds[next++].revents;
            const short upstreamEvents = c.upstream >= 0 ? fds[next++].revents : 0;
            char buffer[16384];
            if (clientEvents) {
                const ssize_t n = recv(c.client, buffer, sizeof buffer, 0);
                // 0 means that the client closed the connection, a negative value an error. The
                // entry stays until the cleanup below, since erasing it here would disturb the
                // loop and the slots.
                if (n <= 0) {
                    close(c.client);
                    c.client = -1;
                    continue;
                }
                const std::string bytes(buffer, static_cast<std::size_t>(n));
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_ += bytes;
                }
                c.pending += bytes;
                // Silent matches none of these branches: its bytes are recorded and nothing is
                // sent.
                if (behaviour_ == Behaviour::Relay) {
                    sendAll(c.upstream, bytes);
                } else if (behaviour_ == Behaviour::Garbage) {
                    // A complete BER sequence that is no LDAP message: an octet
                    // string where the message id must be, then stray bytes.
                    sendAll(c.client, std::string("\x30\x05\x04\x03" "abc garbage \xff\xfe\r\n"));
                } else if (behaviour_ == Behaviour::Refer) {
                    std::size_t size = 0;
                    int id = 0;
                    unsigned char operation = 0;
                    // One recv may bring several requests or only part of one; each whole one is
                    // answered, and an incomplete rest waits in pending.
                    while (firstMessage(c.pending, size, id, operation)) {
                        c.pending.erase(0, size);
                        std::lock_guard<std::mutex> lock(mutex_);
                        sendAll(c.client, operation == 0x60 ? successfulBind(id) : referral(id, operation, referrals_));
                    }
                } else if (behaviour_ == Behaviour::BindThenStall || dripping()) {
                    std::size_t size = 0;
                    int id = 0;
                    unsigned char operation = 0;
                    // Requests ahead of the bind are taken off without an answer. The loop stops
                    // at the bind, so whatever follows it stays in pending for the check below.
                    while (!c.bound && firstMessage(c.pending, size, id, operation)) {
                        c.pending.erase(0, size);
                        if (operation == 0x60) {
                            sendAll(c.client, successfulBind(id));
                            c.bound = true;
                        }
                    }
                    // The first whole request after the bind starts the drip. It is only looked
                    // at, not taken off, to get the id that the entry must carry.
                    if (c.bound && !c.dripping && dripping() &&
                        firstMessage(c.pending, size, id, operation)) {
                        // A search result entry of 1 MiB, of which only the
                        // start ever arrives.
                        sendAll(c.client, std::string("\x30\x83\x10\x00\x00\x02\x01", 7) + static_cast<char>(id) +
                                              std::string("\x64\x83\x0f\xff\xf0", 5));
                        c.dripping = true;
                    }
                }
            }
            if (upstreamEvents) {
                const ssize_t n = recv(c.upstream, buffer, sizeof buffer, 0);
                // When the real server ends the connection, the client's side is closed too, so
                // the client sees the end as it would without the relay.
                if (n <= 0) {
                    close(c.upstream);
                    c.upstream = -1;
                    close(c.client);
                    c.client = -1;
                    continue;
                }
                sendAll(c.client, std::string(buffer, static_cast<std::size_t>(n)));
            }
        }
        if (fds[1].revents & POLLIN) {
            // The non-blocking listener returns -1 once the queue is empty, which ends the loop.
            // New connections join only here, after the slots of this round have been read.
            for (int client; (client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                Connection c;
                c.client = client;
                ++connections_;
                if (behaviour_ == Behaviour::Relay) {
                    c.upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_in target = loopback(upstreamPort_);
                    connect(c.upstream, reinterpret_cast<sockaddr*>(&target), sizeof target);
                }
                connections.push_back(c);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // poll also returns early for traffic, so the elapsed time decides: a round 30 ms after
        // the last drip sends nothing. All connections share this one clock.
        if (now - lastDrip >= std::chrono::milliseconds(behaviour_ == Behaviour::BindThenSlowDrip ? 5000 : 100)) {
            lastDrip = now;
            for (Connection& c : connections)
                if (c.dripping && c.client >= 0)
                    sendAll(c.client, std::string(1, '\x04'));
        }
        // A relay whose client left first still has its upstream open, and it is closed here.
        // erase returns the next entry, so the iterator moves on only in the other branch.
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->client < 0) {
                if (it->upstream >= 0)
                    close(it->upstream);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The stop is noticed right after poll, before a round changes anything, so each entry left
    // still has an open client.
    for (Connection& c : connections) {
        close(c.client);
        if (c.upstream >= 0)
            close(c.upstream);
    }
}

} // namespace quorlex::test
