// The search's directory session: the read identity, the bind failure
// reports per page type, an unreachable server and the anonymous bind.
// The test directory refuses LDAPv2 binds, so every listing here that gets
// past the bind also shows that the session speaks LDAPv3.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "tests/search/SearchRequests.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

const char* const kWmlFrame = "<p>Quorlex \"Community\" from Tovarin</p>\n</card>\n</wml>\n";
const char* const kNotice = "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n";

Config readIdentity(const std::string& pageType, const std::string& dn, const std::string& password)
{
    Config config;
    config.setting("PageType:" + pageType).setting("ReadPassword:T").setting("ReadBindDn:" + dn);
    config.setting("ReadBindPw:" + password);
    return config;
}

struct FailureCase {
    const char* pageType;
    std::string page; // from the end of the page header to the footer
};

void expectFailurePages(const std::vector<FailureCase>& cases, const Config& base, const char* diagnostic)
{
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        Config config = base;
        config.setting(std::string("PageType:") + c.pageType);
        const CgiResult result = search("surname", "Smith", config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {c.page});
        EXPECT_TRUE(lacks(result.out, "Unable to open a connection"));
        EXPECT_TRUE(lacks(result.out, "Smithers"));
        EXPECT_IN_ORDER(result.err, {diagnostic});
    }
}

TEST(SearchSession, WrongReadPasswordPerPageType)
{
    const std::vector<FailureCase> cases = {
        {"HtmlExtra", "<h1>Results from database search:</h1>\n"
                      "Unable to bind with LDAP server 127.0.0.1</p>\n" +
                          std::string(kNotice) + " Bind password incorrect. \n</body></html>"},
        {"HtmlMinimal", "version from Tovarin<p>\nPassword incorrect.\n</body></html>"},
        {"WmlMinimal", kWmlFrame},
    };
    const Config config = readIdentity("HtmlExtra", "cn=reader,dc=example,dc=org", "wrongpw");
    expectFailurePages(cases, config, "ldap_bind: Invalid credentials (49)\n");
    // The short report has no webmaster notice; no report shows the
    // library's text for the result.
    const CgiResult minimal = search("surname", "Smith", readIdentity("HtmlMinimal", "cn=reader,dc=example,dc=org", "x"));
    EXPECT_TRUE(lacks(minimal.out, "webmaster"));
    EXPECT_TRUE(lacks(search("surname", "Smith", config).out, "Invalid credentials"));
}

TEST(SearchSession, UnreachableServerFailsAtTheBind)
{
    const std::vector<FailureCase> cases = {
        {"HtmlExtra", "<h1>Results from database search:</h1>\n"
                      "Unable to bind with LDAP server 127.0.0.1</p>\n" +
                          std::string(kNotice) + "</body></html>"},
        {"HtmlMinimal", "version from Tovarin<p>\nUnable to bind to server 127.0.0.1\n</body></html>"},
        {"WmlMinimal", kWmlFrame},
    };
    Config config;
    config.setting("LdapPort:" + std::to_string(closedPort()));
    expectFailurePages(cases, config, "ldap_bind: Can't contact LDAP server (-1)\n");
}

TEST(SearchSession, BindRefusedForAnotherReasonNamesTheServer)
{
    // A DN with an empty password is an unauthenticated bind, which the
    // server refuses as unwilling to perform.
    const std::vector<FailureCase> cases = {
        {"HtmlExtra", "Unable to bind with LDAP server 127.0.0.1</p>\n" + std::string(kNotice) + "</body></html>"},
        {"HtmlMinimal", "version from Tovarin<p>\nUnable to bind to server 127.0.0.1\n</body></html>"},
    };
    expectFailurePages(cases, readIdentity("HtmlExtra", "cn=reader,dc=example,dc=org", ""), "ldap_bind: ");
}

TEST(SearchSession, ReadIdentityIsUsedOnlyWithReadPassword)
{
    const char* const sizeNotice = "ERROR: An LDAP size limit was exceeded.";
    // The limited account gets at most 3 entries per search.
    const CgiResult limited = search("name", "a", readIdentity("HtmlExtra", "cn=limited,dc=example,dc=org", "limitedpw"));
    ASSERT_TRUE(limited.exitedWith(0)) << limited;
    EXPECT_IN_ORDER(limited.out, {sizeNotice, "Number of matches:3<br />"});

    // Off, the search binds anonymously: neither the DN nor the (wrong)
    // password is used, and the server's global limit applies.
    Config anonymous = readIdentity("HtmlExtra", "cn=limited,dc=example,dc=org", "wrongpw");
    anonymous.setting("ReadPassword:F");
    const CgiResult result = search("name", "a", anonymous);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_TRUE(lacks(result.out, sizeNotice));
    EXPECT_TRUE(lacks(result.out, "Unable to bind"));
    EXPECT_GT(listedKeys(result.out).size(), 3u);
    EXPECT_EQ(result.err, "");

    const CgiResult reader = search("surname", "Smith", readIdentity("HtmlExtra", "cn=reader,dc=example,dc=org", "readerpw"));
    EXPECT_EQ(listedKeys(reader.out), (std::vector<std::string>{"Anna Smithson", "Bob Smithers", "John Smith"}));
    EXPECT_EQ(reader.err, "");
}

} // namespace
} // namespace quorlex::test
