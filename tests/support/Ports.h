// Loopback ports for test servers and for runs that must find nothing.
#ifndef QUORLEX_TESTS_SUPPORT_PORTS_H
#define QUORLEX_TESTS_SUPPORT_PORTS_H

namespace quorlex::test {

// A port of 127.0.0.1 that the kernel hands out as free, released again at
// once: nothing listens on it until a test server takes it.
int freePort();

} // namespace quorlex::test

#endif
