#include "Ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

namespace quorlex::test {
namespace {

// Test servers take their ports from here on, up to the first port of the
// kernel's range for outgoing connections; where that span is narrower
// than kMinimumSpan, from kFallbackFirst to the last port. The shell
// scripts pick by the same rule (scripts/free-port.sh).
constexpr int kFirstServerPort = 10000;
constexpr int kMinimumSpan = 1000;
constexpr int kFallbackFirst = 1024;
constexpr int kPortsEnd = 65536;

int firstOutgoingPort() {
    int low = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    return low > 0 ? low : 32768;
}

// Binds the port (0: one the kernel picks); the port bound, or -1.
int bindPort(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    socklen_t length = sizeof address;
    int bound = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    close(fd);
    return bound;
}

} // namespace

int freePort() {
    int first = kFirstServerPort;
    int end = firstOutgoingPort();
    if (end - first < kMinimumSpan) {
        first = kFallbackFirst;
        end = kPortsEnd;
    }
    // Test programs run side by side: each draws its own sequence.
    thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()) ^
                                     static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    std::uniform_int_distribution<int> ports(first, end - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = bindPort(ports(random));
        if (port > 0)
            return port;
    }
    return bindPort(0);
}

} // namespace quorlex::test
