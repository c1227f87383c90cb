// Loopback ports for test servers and for runs that must find nothing.
#ifndef QUORLEX_TESTS_SUPPORT_PORTS_H
#define QUORLEX_TESTS_SUPPORT_PORTS_H

namespace quorlex::test {

// A port of 127.0.0.1 that nothing is bound to, released again at once:
// nothing listens on it until a test server takes it. It lies below the
// range the kernel gives outgoing connections, so that no client socket
// of a test running beside this one can take it before the server binds.
int freePort();

} // namespace quorlex::test

#endif
