// Proves that the test directory holds what the tests rely on: the data of
// fixture.ldif, the accounts and their rights, the size limit of
// cn=limited, and the refusal of LDAPv2 binds.
#include "Directory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlex::test {
namespace {

// The reference is const, so tests can call only what a const Directory allows, yet modify() and
// remove() are among those calls and do change the server's data.
const Directory& directory() { return Directory::fixture(); }

// An LDAP server promises no order of entries, so the names are sorted before they are compared.
// Duplicates stay in, so an entry returned twice makes a comparison fail.
std::vector<std::string> dns(const std::vector<Entry>& entries) {
    std::vector<std::string> found;
    for (const Entry& entry : entries)
        found.push_back(entry.dn);
    std::sort(found.begin(), found.end());
    return found;
}

// The first record has no newline before it, so the first search looks for a bare "dn:" and the
// later ones for a newline followed by "dn:". In "dn: a\n\ndn: b\n" the hits are at 0 and 6,
// giving 2; empty text gives 0. Base64 names, written "dn::", count too.
std::size_t countDnLines(const std::string& ldif) {
    std::size_t count = 0;
    for (std::size_t at = ldif.find("dn:"); at != std::string::npos; at = ldif.find("\ndn:", at + 1))
        ++count;
    return count;
}

TEST(DirectoryFixture, AnonymousSearchFindsThePeople) {
    auto people = directory().search("(objectClass=inetOrgPerson)", Directory::peopleBase, {"cn"},
                                     Directory::anonymous);
    // Tests running beside this one add scratch people of their own.
    EXPECT_GE(people.size(), 17u);

    // Two entries share this cn under different parents, so both must be found below the base. The
    // expected names stand in sorted order, as dns() returns them.
    auto patLee = directory().search("(cn=Pat Lee)", Directory::peopleBase, {"cn"}, Directory::anonymous);
    EXPECT_EQ((std::vector<std::string>{"cn=Pat Lee,ou=People,dc=example,dc=org",
                                        "cn=Pat Lee,ou=Staff,ou=People,dc=example,dc=org"}),
              dns(patLee));

    // The count is exact, so a scratch person whose sn starts with Smith would break this test
    // when run in parallel.
    auto smiths = directory().search("(sn=Smith*)", Directory::peopleBase, {"sn"}, Directory::anonymous);
    EXPECT_EQ(3u, smiths.size());
}

TEST(DirectoryFixture, SpecialValuesArriveAsWritten) {
    struct Case {
        // Holds only the leading part of the name; the loop appends the common suffix.
        const char* dn;
        const char* attribute;
        std::vector<std::string> values;
    };
    const std::string people = std::string(",") + Directory::peopleBase;
    // The comma in Lopez is escaped in the DN but plain in the cn value. In LDIF a second colon
    // marks base64 and "<" marks a URL, so values starting with either character show whether the
    // encoding survives the round trip. A \x escape swallows every hex digit after it, so a new
    // name with a letter from a to f there needs a split literal.
    const Case cases[] = {
        {"cn=John Smith", "telephoneNumber", {"+1 (555) 123-4567"}},
        {"cn=John Smith", "street", {"12 Main St, Apt 4"}},
        {"cn=John Smith", "mail", {"john.smith@example.org"}},
        {"cn=Anna Smithson", "mail", {"anna.smithson@example.org"}},
        {"cn=Anna Smithson", "telephoneNumber", {"+1 555 0101", "+1 555 0102"}},
        {"cn=Star*Man", "cn", {"Star*Man"}},
        {"cn=Paren (Left", "cn", {"Paren (Left"}},
        {"cn=J\xC3\xBCrgen M\xC3\xBCller", "sn", {"M\xC3\xBCller"}},
        {"cn=Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "c", {"SE"}},
        {"cn=Colon Value", "description", {"Plain description", ":starts with a colon"}},
        {"cn=Angle Value", "description", {"<starts with an angle bracket"}},
        {"cn=Ignored Entry", "description", {"IgnoreMe"}},
        {"cn=Mallory Hax", "description", {"Nice <script>alert(1)</script> day"}},
        {"cn=Mallory Hax", "labeledURI", {"javascript:alert(1)"}},
        {"cn=Sean O'Hara", "description", {"Says \"hello\" & waves"}},
        {"cn=Lopez\\, Maria", "cn", {"Lopez, Maria"}},
        {"cn=alice Wonder", "givenName", {"alice"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.values, directory().values(c.dn + people, c.attribute)) << c.dn << " " << c.attribute;

    auto photo = directory().values("cn=Bob Smithers" + people, "jpegPhoto");
    // Must stop the test on failure, since photo[0] is read next.
    ASSERT_EQ(1u, photo.size());
    EXPECT_EQ(std::string("\xFF\xD8\xFF\xE0", 4), photo[0].substr(0, 4));
}

TEST(DirectoryFixture, PasswordsAreReadableOnlyByOwnerAndAdministrator) {
    // Every identity finds Jane's entry; a missing right shows as an entry without userPassword
    // values, not as an empty result.
    const struct {
        const Identity& who;
        std::size_t passwords;
    } cases[] = {{Directory::anonymous, 0}, {Directory::reader, 0}, {Directory::jane, 1}, {Directory::admin, 1}};
    for (const auto& c : cases) {
        auto entries = directory().search("(cn=Jane Roe)", Directory::peopleBase, {"userPassword"}, c.who);
        ASSERT_EQ(1u, entries.size()) << c.who.dn;
        EXPECT_EQ(c.passwords, entries[0].values("userPassword").size()) << c.who.dn;
    }
}

TEST(DirectoryFixture, LimitedAccountGetsSizeLimitExceededWithThreeEntries) {
    // Asking for "1.1" returns no attributes and -LLL drops the comments, which leaves little but
    // the dn lines to count.
    const std::vector<std::string> search = {"-LLL", "-b", Directory::peopleBase, "(objectClass=inetOrgPerson)",
                                             "1.1"};
    // ldapsearch exits with the LDAP result code, here 4, and still prints the entries that came
    // before the limit.
    ProcessResult limited = directory().runAs("ldapsearch", Directory::limited, search);
    EXPECT_TRUE(limited.exitedWith(4)) << limited;
    EXPECT_NE(std::string::npos, limited.err.find("Size limit exceeded")) << limited;
    EXPECT_EQ(3u, countDnLines(limited.out)) << limited;

    // The same search as another account succeeds, so the limit belongs to the account and not to
    // the query.
    ProcessResult reader = directory().runAs("ldapsearch", Directory::reader, search);
    EXPECT_TRUE(reader.exitedWith(0)) << reader;
    EXPECT_LE(17u, countDnLines(reader.out)) << reader; // parallel tests add scratch people
}

TEST(DirectoryFixture, AccountsChangeOnlyTheirOwnEntry) {
    const std::string people = std::string(",") + Directory::peopleBase;
    // Jane writes her own number and John's with the values they already
    // hold, so parallel readers of the fixture see no change.
    auto replacePhone = [](const std::string& dn, const std::string& number) {
        return ldifLine("dn", dn) + "\nchangetype: modify\nreplace: telephoneNumber\n" +
               ldifLine("telephoneNumber", number) + "\n";
    };
    const int insufficientAccess = 50;
    // Jane's successful write comes first: it shows that her bind and the record's form are good,
    // so the refusal below is about whose entry it is.
    EXPECT_TRUE(directory().modify(replacePhone(Directory::jane.dn, "+1 555 0100"), Directory::jane));
    ProcessResult other =
        directory().runAs("ldapmodify", Directory::jane, {}, replacePhone("cn=John Smith" + people, "+1 (555) 123-4567"));
    EXPECT_TRUE(other.exitedWith(insufficientAccess)) << other;
    ProcessResult anonymous =
        directory().runAs("ldapmodify", Directory::anonymous, {}, replacePhone(Directory::jane.dn, "+1 555 0100"));
    const int strongerAuthenticationRequired = 8; // slapd's answer to anonymous writes
    EXPECT_TRUE(anonymous.exitedWith(strongerAuthenticationRequired)) << anonymous;

    const std::string cn = uniqueName("Self Writer");
    // This write does change a value, so it needs an entry of its own. The starting number differs
    // from the one written, so reading it back proves the change.
    ScratchEntry self = ScratchEntry::person(cn, {{"userPassword", "selfpw"}, {"telephoneNumber", "1"}});
    ASSERT_TRUE(self.added());
    EXPECT_TRUE(directory().modify(replacePhone(self.dn(), "+1 555 7777"), Identity{self.dn(), "selfpw"}));
    EXPECT_EQ(std::vector<std::string>{"+1 555 7777"}, directory().values(self.dn(), "telephoneNumber"));
}

TEST(DirectoryFixture, LdapV2BindIsRefused) {
    // Only the version differs between the two runs, so the success with 3 pins the failure with 2
    // on the protocol version.
    auto bindWithVersion = [](const char* version) {
        return directory().runAs("ldapsearch", Directory::reader,
                                 {"-P", version, "-b", Directory::base, "-s", "base", "1.1"});
    };
    ProcessResult v2 = bindWithVersion("2");
    EXPECT_TRUE(v2.exitedWith(2)) << v2;
    EXPECT_NE(std::string::npos, v2.err.find("Protocol error")) << v2;
    ProcessResult v3 = bindWithVersion("3");
    EXPECT_TRUE(v3.exitedWith(0)) << v3;
}

TEST(DirectoryFixture, ScratchEntryIsRemovedAtScopeEnd) {
    // The comma in the name forces escaping in the DN, which dnValue() supplies in the expected
    // name.
    const std::string cn = uniqueName("Scratch, Comma");
    // Declared outside the block because the name is still needed once the entry's object is gone.
    std::string dn;
    {
        ScratchEntry entry = ScratchEntry::person(cn, {{"description", " leading blank"}});
        dn = entry.dn();
        EXPECT_EQ("cn=" + dnValue(cn) + "," + Directory::peopleBase, dn);
        EXPECT_TRUE(directory().exists(dn));
        EXPECT_EQ(std::vector<std::string>{" leading blank"}, directory().values(dn, "description"));
    }
    EXPECT_FALSE(directory().exists(dn));

    // Here the entry is deleted before its object goes out of scope, so the cleanup meets a name
    // that no longer exists.
    ScratchEntry gone = ScratchEntry::person(uniqueName("Deleted Early"));
    EXPECT_TRUE(directory().remove(gone.dn()));
}

} // namespace
} // namespace quorlex::test
