// The two-step deletion against the test directory: the confirmation form
// and the deletion it leads to, refusals per page type, and DeleteEntry.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

const Directory& directory() { return Directory::fixture(); }

const char* const kWmlFrameEnd = "<p>Quorlex \"Community\" from Tovarin</p>\n</card>\n</wml>\n";

Config deletionConfig(const std::string& pageType = "HtmlExtra")
{
    Config config;
    config.setting("DeleteEntry:T").setting("PageType:" + pageType);
    return config;
}

CgiResult deleteRequest(const std::string& delentry, const std::string& password, const Config& config)
{
    Fields request = {{"quorlexdomain", Config::domain}};
    if (!password.empty()) {
        request.emplace_back("deletepassword", password);
    }
    request.emplace_back("delentry", delentry);
    return postForm(request, config);
}

TEST(Deletion, ConfirmationThenDeletionOfADnWithPlusAndPercentEscape)
{
    const std::string cn = uniqueName("Delete Me");
    const ScratchEntry entry = ScratchEntry::person(cn);
    // "+" and "%20" stand for blanks and are decoded by both steps.
    std::string carried = entry.dn();
    carried.replace(carried.find(' '), 1, "+");
    carried.replace(carried.find(' '), 1, "%20");

    const CgiResult confirmation =
        get(formBody({{"quorlexdomain", Config::domain}, {"createdeleteform", carried}}), deletionConfig());
    ASSERT_TRUE(confirmation.exitedWith(0)) << confirmation;
    EXPECT_IN_ORDER(confirmation.body(),
                    {"<title>QUORLEX: Delete Database Entry.</title>",
                     "<h1>QUORLEX: Delete Database Entry</h1>\nEntry to delete: " + entry.dn() +
                         "</p><dl><dd>\n"
                         "<form method=\"post\" action=\"/cgi-bin/quorlex.cgi\">\n"
                         "<input type=\"hidden\" name=\"quorlexdomain\" value=\"test\">"
                         "Enter password authorization: <INPUT type=\"password\" name=\"deletepassword\">"
                         "  <INPUT type=\"submit\" value=\"Delete Database Entry\">\n"
                         "<input type=\"hidden\" name=\"delentry\" value=\"" +
                         carried + "\">\n</form>\n</dl>\n<p><hr /></p>\n</body></html>"});
    EXPECT_TRUE(directory().exists(entry.dn()));

    Fields submitted = formInputs(confirmation.body());
    ASSERT_EQ(submitted.size(), 3u) << confirmation.body();
    submitted[1].second = Directory::admin.password;
    const CgiResult deletion = postForm(submitted, deletionConfig());
    ASSERT_TRUE(deletion.exitedWith(0)) << deletion;
    EXPECT_IN_ORDER(deletion.body(), {"<title>QUORLEX: Database Information.</title>",
                                      "<h1>QUORLEX: Database Information</h1>\n<h2>Entry Deleted</h2>\n" +
                                          entry.dn() + "</body></html>"});
    EXPECT_FALSE(directory().exists(entry.dn()));
}

TEST(Deletion, ConfirmationEscapesTheDnItReflects)
{
    const std::string dn = "cn=<script>\"x'&,ou=People,dc=example,dc=org";
    const CgiResult result =
        get(formBody({{"quorlexdomain", Config::domain}, {"createdeleteform", dn}}), deletionConfig());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    const std::string escaped = "cn=&lt;script&gt;&quot;x&#39;&amp;,ou=People,dc=example,dc=org";
    EXPECT_IN_ORDER(result.body(), {"Entry to delete: " + escaped + "</p>",
                                    "name=\"delentry\" value=\"" + escaped + "\">"});
    EXPECT_TRUE(lacks(result.body(), "<script>"));
}

TEST(Deletion, ConfirmationOnWmlWritesNoForm)
{
    const CgiResult result = get(formBody({{"quorlexdomain", Config::domain}, {"createdeleteform", "cn=x"}}),
                                 deletionConfig("WmlMinimal"));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h1>QUORLEX: Delete Database Entry</h1>\n</card>\n</wml>\n"});
}

struct OutcomeCase {
    const char* pageType;
    std::string expected; // everything after the page header's credit part
};

TEST(Deletion, EntryDeletedPerPageType)
{
    const OutcomeCase cases[] = {
        {"HtmlExtra", "<h1>QUORLEX: Database Information</h1>\n<h2>Entry Deleted</h2>\n{dn}</body></html>"},
        {"HtmlMinimal", "Tovarin<p>\nEntry Deleted\n{dn}</body></html>"},
        {"WmlMinimal", kWmlFrameEnd},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Page"));
        const CgiResult result = deleteRequest(entry.dn(), "adminpw", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        std::string expected = c.expected;
        if (expected.find("{dn}") != std::string::npos) {
            expected.replace(expected.find("{dn}"), 4, entry.dn());
        }
        EXPECT_IN_ORDER(result.body(), {expected});
        EXPECT_FALSE(directory().exists(entry.dn()));
    }
}

TEST(Deletion, WrongPasswordDeletesNothing)
{
    const std::string report = "Unable to bind with LDAP server 127.0.0.1</p>\n"
                               "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n"
                               " Bind password incorrect. \n</body></html>";
    const OutcomeCase cases[] = {
        {"HtmlExtra", "<h1>QUORLEX: Database Information</h1>\n" + report},
        {"HtmlMinimal", "Tovarin<p>\n" + report},
        {"WmlMinimal", kWmlFrameEnd},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Wrong"));
        const CgiResult result = deleteRequest(entry.dn(), "wrong", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), {c.expected});
        EXPECT_TRUE(lacks(result.body(), "Invalid credentials"));
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Invalid credentials (49)"});
        EXPECT_TRUE(directory().exists(entry.dn()));
    }
}

TEST(Deletion, DnThatDoesNotExistFails)
{
    const OutcomeCase cases[] = {
        {"HtmlExtra", "<h1>QUORLEX: Database Information</h1>\n<h2>Delete failed</h2>\nNo such object\n</body></html>"},
        {"HtmlMinimal", "Tovarin<p>\nDelete failed\nNo such object\n</body></html>"},
        {"WmlMinimal", "<p>Quorlex \"Community\" from Tovarin</p>\nNo such object\n</card>\n</wml>\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        const std::string dn = "cn=" + uniqueName("Never There") + "," + Directory::peopleBase;
        const CgiResult result = deleteRequest(dn, "adminpw", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), {c.expected});
        EXPECT_TRUE(lacks(result.body(), "Entry Deleted"));
        EXPECT_IN_ORDER(result.err, {"ldap_delete_s: No such object"});
    }
}

TEST(Deletion, DeleteEntryOffDeletesNothing)
{
    const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Off"));
    Config config;
    config.setting("DeleteEntry:F");
    const CgiResult result = deleteRequest(entry.dn(), "adminpw", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h1>QUORLEX: Database Information</h1>\n</body></html>"});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(directory().exists(entry.dn()));
}

TEST(Deletion, PasswordIsTestedAfterTheHandleBeforeTheBind)
{
    const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Unreachable"));
    Config unreachable = deletionConfig();
    unreachable.setting("LdapPort:" + std::to_string(closedPort()));

    // Preparing the handle contacts no server, so the password is missed.
    const CgiResult missing = deleteRequest(entry.dn(), "", unreachable);
    ASSERT_TRUE(missing.exitedWith(0)) << missing;
    EXPECT_IN_ORDER(missing.body(), {"<h1>QUORLEX: Database Information</h1>\n<h3>Password Required</h3>\n"
                                     "You must enter a password. </p>"
                                     "A password is required to delete an entry from the database.<p>"
                                     "</body></html>"});

    const CgiResult given = deleteRequest(entry.dn(), "adminpw", unreachable);
    ASSERT_TRUE(given.exitedWith(0)) << given;
    EXPECT_IN_ORDER(given.body(), {"Unable to bind with LDAP server 127.0.0.1</p>\n"});
    EXPECT_TRUE(lacks(given.body(), "Bind password incorrect"));
    EXPECT_IN_ORDER(given.err, {"ldap_bind: Can't contact LDAP server"});
    EXPECT_TRUE(directory().exists(entry.dn()));
}

} // namespace
} // namespace quorlex::test
