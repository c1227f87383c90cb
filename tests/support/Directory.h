// Access to the test directory that CTest starts (tests/fixture): where it
// listens, its accounts, and reads and changes through the ldap-utils tools,
// so a test can set up its own entries and check what the directory holds.
//
// Test executables run in parallel against the same directory: a test that
// changes data works on entries of its own (ScratchEntry, uniqueName) and
// leaves the fixture entries as they are.
#ifndef QUORLEX_TESTS_SUPPORT_DIRECTORY_H
#define QUORLEX_TESTS_SUPPORT_DIRECTORY_H

#include "Process.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorlex::test {

// A bind identity; an empty DN binds anonymously.
struct Identity {
    std::string dn;
    std::string password;
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One entry of a search, values decoded (base64 values of the LDIF output
// come back as their bytes).
struct Entry {
    std::string dn;
    Attributes attributes; // in the order the server returned them

    // The values of the attribute, its name compared without regard to case.
    std::vector<std::string> values(const std::string& attribute) const;
    // The single value of the attribute; a test failure when it has not
    // exactly one.
    std::string value(const std::string& attribute) const;
};

class Directory {
public:
    static constexpr const char* host = "127.0.0.1";
    static constexpr const char* base = "dc=example,dc=org";
    static constexpr const char* peopleBase = "ou=People,dc=example,dc=org";
    static constexpr const char* staffBase = "ou=Staff,ou=People,dc=example,dc=org";

    static const Identity admin;     // cn=admin,dc=example,dc=org / adminpw: writes everything
    static const Identity reader;    // cn=reader,dc=example,dc=org / readerpw
    static const Identity limited;   // cn=limited,dc=example,dc=org / limitedpw: 3 entries per search
    static const Identity jane;      // cn=Jane Roe,ou=People,dc=example,dc=org / janepw: own entry only
    static const Identity anonymous; // no DN, no password

    // The directory named by $QUORLEX_TEST_DIRECTORY (the state directory
    // of start-slapd.sh). Throws std::runtime_error with a clear message
    // when the variable is unset or the directory is not running.
    static const Directory& fixture();

    explicit Directory(const std::string& stateDir);

    int port() const { return port_; }
    const std::string& uri() const { return uri_; }

    // ldapsearch -LLL output (unwrapped lines) of a subtree search; no such
    // base gives an empty text, any other failure is a test failure.
    std::string ldif(const std::string& filter, const std::string& searchBase = peopleBase,
                     const std::vector<std::string>& attributes = {}, const Identity& as = admin) const;
    // The same search, parsed.
    std::vector<Entry> search(const std::string& filter, const std::string& searchBase = peopleBase,
                              const std::vector<std::string>& attributes = {},
                              const Identity& as = admin) const;
    // The values of one attribute of the entry dn; empty when the entry or
    // the attribute is absent.
    std::vector<std::string> values(const std::string& dn, const std::string& attribute) const;
    bool exists(const std::string& dn) const;

    // ldapadd, ldapmodify and ldapdelete; the assertion result carries the
    // tool's output when it fails. Use with EXPECT_TRUE / ASSERT_TRUE.
    ::testing::AssertionResult add(const std::string& ldifText, const Identity& as = admin) const;
    ::testing::AssertionResult modify(const std::string& ldifText, const Identity& as = admin) const;
    ::testing::AssertionResult remove(const std::string& dn, const Identity& as = admin) const;

    // Runs an ldap-utils program ("ldapsearch", "ldapwhoami", ...) against
    // this directory: "-H uri" is put before args, ~/.ldaprc and ldap.conf
    // are not read. Nothing is checked.
    ProcessResult tool(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input = "") const;
    // The same with a simple bind ("-x", and "-D dn -w password" unless
    // anonymous) before args. The exit status is the LDAP result code.
    ProcessResult runAs(const std::string& program, const Identity& as, const std::vector<std::string>& args,
                        const std::string& input = "") const;

private:
    int port_ = 0;
    std::string uri_;
};

// An entry added for one test and deleted (with anything below it) when the
// object goes out of scope; a deletion that finds the entry already gone is
// fine. A failed addition is a test failure.
class ScratchEntry {
public:
    ScratchEntry(std::string dn, const Attributes& attributes, const Directory& directory = Directory::fixture());
    ~ScratchEntry();
    ScratchEntry(ScratchEntry&& other) noexcept;
    ScratchEntry(const ScratchEntry&) = delete;
    ScratchEntry& operator=(const ScratchEntry&) = delete;
    ScratchEntry& operator=(ScratchEntry&&) = delete;

    // An inetOrgPerson below ou=People named cn, with sn the last word of
    // cn unless extra gives one; extra attributes follow.
    static ScratchEntry person(const std::string& cn, const Attributes& extra = {},
                               const Directory& directory = Directory::fixture());

    const std::string& dn() const { return dn_; }
    bool added() const { return added_; }

private:
    const Directory* directory_;
    std::string dn_;
    bool added_ = false;
};

// prefix + " " + a tag unique to this process and call ("Scratch 4711-3"),
// for names of scratch entries that no other test uses.
std::string uniqueName(const std::string& prefix);

// value escaped as an RDN attribute value: a backslash before , + " \ < > ;
// and before a leading blank or "#" and a trailing blank.
std::string dnValue(const std::string& value);

// "name: value", or "name:: base64" when the value is not safe as LDIF text
// (non-ASCII, control bytes, leading blank, ":" or "<", trailing blank).
std::string ldifLine(const std::string& name, const std::string& value);

// "dn: ...", then one ldifLine per attribute, ended by an empty line.
std::string ldifEntry(const std::string& dn, const Attributes& attributes);

// Parses ldapsearch -LLL output.
std::vector<Entry> parseLdif(const std::string& text);

} // namespace quorlex::test

#endif
