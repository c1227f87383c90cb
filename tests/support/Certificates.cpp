/*
 * Builds a small set of keys and certificates by running certtool once for each step and waiting
 * for it. The constructor makes both authorities first, because signing the server certificate
 * needs the key and certificate of the first one. Everything lies in one directory, whose path the
 * accessors extend with fixed file names, and the destructor removes it.
 */
#include "Certificates.h"

#include "Process.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace quorlex::test {
namespace {

// The temporary stream is closed at the end of the statement, so the text is on file before
// certtool is started to read it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void certtool(const std::vector<std::string>& args) {
    ProcessCommand command;
    command.argv = {"certtool"};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    command.environment = {std::string("PATH=") + (path && *path ? path : "/usr/bin:/bin")};
    const ProcessResult result = runProcess(command);
    if (!result.exitedWith(0))
        throw std::runtime_error("certtool failed (install gnutls-bin): " + describeStatus(result) + "\n" +
                                 result.err);
}

// The key comes first because the self-signing step loads it. The name becomes the stem of the
// files, so "ca" yields the ca.pem that caFile() returns.
void makeAuthority(const std::string& dir, const std::string& name, const std::string& commonName) {
    writeFile(dir + "/" + name + ".tmpl",
              "cn = \"" + commonName + "\"\nca\ncert_signing_key\nexpiration_days = 2\n");
    certtool({"--generate-privkey", "--key-type=ecdsa", "--outfile", dir + "/" + name + ".key"});
    certtool({"--generate-self-signed", "--load-privkey", dir + "/" + name + ".key", "--template",
              dir + "/" + name + ".tmpl", "--outfile", dir + "/" + name + ".pem"});
}

} // namespace

// The local static is built once, even with several threads calling, and if the constructor
// throws, the next call tries again.
const Certificates& Certificates::shared() {
    static const Certificates certificates;
    return certificates;
}

Certificates::Certificates() {
    // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/quorlex-certs-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("cannot create a directory for test certificates");
    dir_ = name;
    makeAuthority(dir_, "ca", "Quorlex Test CA");
    makeAuthority(dir_, "other-ca", "Quorlex Other Test CA");
    // Both the address and "localhost" are listed, so a client that checks the host name can
    // connect by either.
    writeFile(dir_ + "/server.tmpl", "cn = \"127.0.0.1\"\nip_address = \"127.0.0.1\"\ndns_name = \"localhost\"\n"
                                     "tls_www_server\nsigning_key\nencryption_key\nexpiration_days = 2\n");
    certtool({"--generate-privkey", "--key-type=ecdsa", "--outfile", serverKey()});
    certtool({"--generate-certificate", "--load-privkey", serverKey(), "--load-ca-certificate", caFile(),
              "--load-ca-privkey", dir_ + "/ca.key", "--template", dir_ + "/server.tmpl", "--outfile",
              serverCertificate()});
}

Certificates::~Certificates() {
    ProcessCommand command;
    command.argv = {"/bin/rm", "-rf", dir_};
    runProcess(command);
}

std::string Certificates::slapdLines() const {
    return "TLSCertificateFile\t\"" + serverCertificate() + "\"\nTLSCertificateKeyFile\t\"" + serverKey() + "\"\n";
}

} // namespace quorlex::test
