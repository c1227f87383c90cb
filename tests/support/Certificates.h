// A test certificate authority and a server certificate for 127.0.0.1 that
// it signs, plus a second authority that signs nothing the servers use, all
// made with certtool (gnutls-bin) in a temporary directory that lives as
// long as the test program.
#ifndef QUORLEX_TESTS_SUPPORT_CERTIFICATES_H
#define QUORLEX_TESTS_SUPPORT_CERTIFICATES_H

#include <string>

namespace quorlex::test {

class Certificates {
public:
    // Made on first use; throws std::runtime_error with certtool's output
    // when a step fails.
    static const Certificates& shared();

    std::string caFile() const { return dir_ + "/ca.pem"; }
    // An authority that did not sign the server certificate.
    std::string otherCaFile() const { return dir_ + "/other-ca.pem"; }
    std::string serverCertificate() const { return dir_ + "/server.pem"; }
    std::string serverKey() const { return dir_ + "/server.key"; }

    // The slapd.conf lines that give a server this certificate.
    std::string slapdLines() const;

    ~Certificates();

private:
    Certificates();
    std::string dir_;
};

} // namespace quorlex::test

#endif
