// The two-step deletion against the test directory: the confirmation form
// and the deletion it leads to, refusals per page type, and DeleteEntry.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/search/SearchRequests.h"

namespace quorlex::test {
namespace {

// Sends the CGI program one request at a time and checks its answer, its error output and what the
// directory holds afterwards. A test usually adds a scratch entry, asks for the confirmation form
// with a GET or posts the deletion directly, then asks the directory whether the entry is still
// there. Two tests walk the whole path: they read the fields out of the confirmation page, fill in
// the password and post them back. The helpers between the tests pull links out of a result page
// and list the directory without scratch entries. The directory is shared with tests running at
// the same time, so scratch entries carry unique names.
const Directory& directory() { return Directory::fixture(); }

// DeleteEntry is on here, so the test that needs it off has to build a Config of its own. Without
// an argument the page type is HtmlExtra, whose pages carry the h1 and h2 headings that most
// expectations look for.
Config deletionConfig(const std::string& pageType = "HtmlExtra")
{
    Config config;
    config.setting("DeleteEntry:T").setting("PageType:" + pageType);
    return config;
}

// Posts the second step directly, without fetching the confirmation form first. The fields go in
// the order the form has them: domain, password, DN.
CgiResult deleteRequest(const std::string& delentry, const std::string& password, const Config& config)
{
    Fields request = {{"quorlexdomain", Config::domain}};
    // An empty password leaves the field out of the request instead of sending it empty, so
    // passing "" tests a request without any deletepassword.
    if (!password.empty()) {
        request.emplace_back("deletepassword", password);
    }
    request.emplace_back("delentry", delentry);
    return postForm(request, config);
}

TEST(Deletion, ConfirmationThenDeletionUseTheDnAsReceived)
{
    const std::string cn = uniqueName("Delete Me");
    const ScratchEntry entry = ScratchEntry::person(cn);
    // The form library decodes the value once; nothing decodes it again.
    const std::string carried = entry.dn();

    // The first step is a GET that carries only the domain and the DN; no password is involved
    // until the form comes back.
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
    // Asking for the form must not delete anything yet; only the post that follows may.
    EXPECT_TRUE(directory().exists(entry.dn()));

    Fields submitted = formInputs(confirmation.body());
    // The domain, the password and the DN. The submit button has no name and does not count. The
    // assertion also guards the index used next.
    ASSERT_EQ(submitted.size(), 3u) << confirmation.body();
    // Index 1 is the password field, as the form lists it between the domain and the DN. The other
    // two values go back just as the page gave them, so a DN damaged on the way through the page
    // would make the deletion miss the entry.
    submitted[1].second = Directory::admin.password;
    const CgiResult deletion = postForm(submitted, deletionConfig());
    ASSERT_TRUE(deletion.exitedWith(0)) << deletion;
    EXPECT_IN_ORDER(deletion.body(), {"<title>QUORLEX: Database Information.</title>",
                                      "<h1>QUORLEX: Database Information</h1>\n<h2>Entry Deleted</h2>\n" +
                                          entry.dn() + "</body></html>"});
    EXPECT_FALSE(directory().exists(entry.dn()));
}

// The DN comes from the request and lands in the page twice, as text and inside the value
// attribute, and both places must be escaped: a bare double quote would end the attribute early.
// The test adds no entry with this DN, so the form has to appear without one.
TEST(Deletion, ConfirmationEscapesTheDnItReflects)
{
    const std::string dn = "cn=<script>\"x'&,ou=People,dc=example,dc=org";
    const CgiResult result =
        get(formBody({{"quorlexdomain", Config::domain}, {"createdeleteform", dn}}), deletionConfig());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    const std::string escaped = "cn=&lt;script&gt;&quot;x&#39;&amp;,ou=People,dc=example,dc=org";
    EXPECT_IN_ORDER(result.body(), {"Entry to delete: " + escaped + "</p>",
                                    "name=\"delentry\" value=\"" + escaped + "\">"});
    // The check above is content with the two escaped copies; this one makes sure that no raw copy
    // stands elsewhere in the page.
    EXPECT_TRUE(lacks(result.body(), "<script>"));
}

TEST(Deletion, ConfirmationOnWmlIsACard)
{
    // What the card posts is tested in wml_cards_test.
    const CgiResult result = get(formBody({{"quorlexdomain", Config::domain}, {"createdeleteform", "cn=x $y"}}),
                                 deletionConfig("WmlMinimal"));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // In WML a dollar sign starts a variable, so the one in the DN must be doubled, in the text
    // and in the postfield: x $y becomes x $$y. The dollar of $(deletepassword) stays single
    // because there the browser has to put in what the user typed.
    EXPECT_IN_ORDER(result.body(), {"<p><b>QUORLEX: Delete Database Entry</b></p>\n"
                                    "<p>Entry to delete: cn=x $$y<br/>\n"
                                    "Enter password authorization: <input type=\"password\" name=\"deletepassword\"/><br/>\n"
                                    "<do type=\"accept\" label=\"Delete Database Entry\">\n"
                                    "<go method=\"post\" href=\"/cgi-bin/quorlex.cgi\">\n"
                                    "<postfield name=\"quorlexdomain\" value=\"test\"/>\n"
                                    "<postfield name=\"deletepassword\" value=\"$(deletepassword)\"/>\n"
                                    "<postfield name=\"delentry\" value=\"cn=x $$y\"/>\n"
                                    "</go>\n</do>\n</p>\n</card>\n</wml>\n"});
}

// A page type and the end of the page expected for it. Where the text depends on the entry it
// holds {dn}, which EntryDeletedPerPageType fills in; the other tests compare the text as it
// stands.
struct OutcomeCase {
    const char* pageType;
    std::string expected; // everything after the page header's credit part
};

TEST(Deletion, EntryDeletedPerPageType)
{
    const OutcomeCase cases[] = {
        {"HtmlExtra", "<h1>QUORLEX: Database Information</h1>\n<h2>Entry Deleted</h2>\n{dn}</body></html>"},
        {"HtmlMinimal", "Tovarin<p>\nEntry Deleted\n{dn}</body></html>"},
        {"WmlMinimal", "<p>Quorlex \"Community\" from Tovarin</p>\n<p>Entry Deleted<br/>{dn}</p>\n</card>\n</wml>\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        // A new entry for each round, since the deletion of the round before has used up its own.
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Page"));
        const CgiResult result = deleteRequest(entry.dn(), "adminpw", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        std::string expected = c.expected;
        // The DN is known only once the entry exists, so it goes in here, over the four characters
        // of {dn}. The test for npos is needed because replace throws when the position lies past
        // the end of the string.
        if (expected.find("{dn}") != std::string::npos) {
            expected.replace(expected.find("{dn}"), 4, entry.dn());
        }
        EXPECT_IN_ORDER(result.body(), {expected});
        EXPECT_FALSE(directory().exists(entry.dn()));
    }
}

TEST(Deletion, WrongPasswordDeletesNothing)
{
    // Both HTML page types end with the same report; the WML card says only that the deletion
    // failed.
    const std::string report = "Unable to bind with LDAP server 127.0.0.1</p>\n"
                               "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n"
                               " Bind password incorrect. \n</body></html>";
    const OutcomeCase cases[] = {
        {"HtmlExtra", "<h1>QUORLEX: Database Information</h1>\n" + report},
        {"HtmlMinimal", "Tovarin<p>\n" + report},
        {"WmlMinimal", "<p>Quorlex \"Community\" from Tovarin</p>\n<p>Delete failed</p>\n</card>\n</wml>\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Wrong"));
        const CgiResult result = deleteRequest(entry.dn(), "wrong", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), {c.expected});
        // The LDAP library's own wording belongs in the error output, checked next, and must not
        // reach the page.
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
        {"WmlMinimal",
         "<p>Quorlex \"Community\" from Tovarin</p>\n<p>Delete failed<br/>No such object</p>\n</card>\n</wml>\n"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.pageType);
        // No entry is added under this name, and uniqueName keeps it apart from those of other
        // tests. The password is right, so the bind succeeds and the error must come from the
        // delete call itself, as the error output confirms.
        const std::string dn = "cn=" + uniqueName("Never There") + "," + Directory::peopleBase;
        const CgiResult result = deleteRequest(dn, "adminpw", deletionConfig(c.pageType));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), {c.expected});
        EXPECT_TRUE(lacks(result.body(), "Entry Deleted"));
        EXPECT_IN_ORDER(result.err, {"ldap_delete_s: No such object"});
    }
}

// The request is complete and its password correct, so the setting alone stands between it and the
// deletion. The page then ends right after its heading, with neither a success nor a failure
// message.
TEST(Deletion, DeleteEntryOffDeletesNothing)
{
    const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Off"));
    Config config;
    config.setting("DeleteEntry:F");
    const CgiResult result = deleteRequest(entry.dn(), "adminpw", config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h1>QUORLEX: Database Information</h1>\n</body></html>"});
    // A bind or delete that failed would have left a line here, as the tests above show.
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(directory().exists(entry.dn()));
}

// The same unreachable server is asked twice. Without a password the page must ask for one and say
// nothing of the connection, which shows that the password is tested before the server is
// contacted. With a password the bind is tried and fails.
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
    // That sentence is for a server that rejected the password, as in WrongPasswordDeletesNothing.
    // Here no server answered, so the page must not blame the password.
    EXPECT_TRUE(lacks(given.body(), "Bind password incorrect"));
    EXPECT_IN_ORDER(given.err, {"ldap_bind: Can't contact LDAP server"});
    EXPECT_TRUE(directory().exists(entry.dn()));
}

// The queries of the page's links back to the program whose first key is
// key, in page order, as a browser follows them (references resolved).
std::vector<std::string> programLinkQueries(const std::string& page, const std::string& key)
{
    std::vector<std::string> queries;
    const std::string marker = "quorlex.cgi?" + key + "=";
    // The search goes on one character after the last hit, so the same link is not found again and
    // page order is kept.
    for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
        // Skips the program name and the question mark but not the key, so the result starts with,
        // say, createdeleteform= and can be handed to get as it is.
        const std::size_t start = at + std::string("quorlex.cgi?").size();
        // The cut at the closing double quote comes before the unescaping; the other way round, an
        // escaped quote within the link would turn into a real one and end the query too soon.
        queries.push_back(unescapeMarkup(page.substr(start, page.find('"', start) - start)));
    }
    return queries;
}

std::string tagged(std::string text, const std::string& tag)
{
    // The search resumes where the tag was put in, so it ends only because the tag itself does not
    // contain {tag}. With the tag "Exact 12-3" the text "cn={tag} 100A" becomes "cn=Exact 12-3
    // 100A".
    for (std::size_t at = text.find("{tag}"); at != std::string::npos; at = text.find("{tag}", at)) {
        text.replace(at, 5, tag);
    }
    return text;
}

// True when the DN holds a tag of uniqueName: a blank, digits, "-", digits.
bool holdsScratchTag(const std::string& dn)
{
    // Each blank is tried in turn. In "cn=Exact 12-3 100A" the blank at 8 is followed by the
    // digits at 9 and 10, the dash at 11 and a digit at 12, which is a tag. In "cn=John Smith" no
    // digit follows the blank, so the answer is false.
    for (std::size_t at = dn.find(' '); at != std::string::npos; at = dn.find(' ', at + 1)) {
        const std::size_t dash = dn.find_first_not_of("0123456789", at + 1);
        // The comparison with at + 1 demands at least one digit before the dash, and the size is
        // tested before the character after the dash is read. The cast is needed because isdigit
        // is undefined for negative values, which bytes of a UTF-8 name can be where char is
        // signed.
        if (dash != std::string::npos && dash > at + 1 && dn[dash] == '-' && dash + 1 < dn.size() &&
            std::isdigit(static_cast<unsigned char>(dn[dash + 1]))) {
            return true;
        }
    }
    return false;
}

// The DNs of the fixture's entries, sorted: every entry but the scratch
// entries that tests running beside this one add and delete.
std::vector<std::string> fixtureDns()
{
    std::vector<std::string> dns;
    // In LDAP the attribute name 1.1 asks for no attributes at all, which is enough here because
    // only the DNs are used.
    for (const Entry& entry : directory().search("(objectClass=*)", Directory::base, {"1.1"})) {
        if (!holdsScratchTag(entry.dn)) {
            dns.push_back(entry.dn);
        }
    }
    // A server may return entries in any order; sorting lets the lists taken before and after a
    // deletion be compared directly.
    std::sort(dns.begin(), dns.end());
    return dns;
}

struct TargetCase {
    const char* name;
    // RDN and cn of the entry to delete and of the entry that a second
    // decoding of its DN names; {tag} stands for a tag unique to the case.
    std::string targetRdn, targetCn;
    std::string decoyRdn, decoyCn;
};

// The Delete link of a result row, its confirmation and the confirmed
// deletion remove exactly the entry the row shows, also when its DN holds
// what a further decoding would read as an escape, a comma or a blank.
TEST(Deletion, ThroughTheProgramsOwnLinksExactlyThatEntryIsGone)
{
    const std::string people = std::string(",") + Directory::peopleBase;
    // Each decoy is what its target turns into when decoded once too often: %41 becomes A, %2C and
    // %3D become a comma and an equals sign, and a plus sign becomes a blank. In the second case
    // the comma splits the RDN, so the decoy lies one level deeper, under ou=Staff.
    const TargetCase cases[] = {
        {"a percent escape in the cn", "cn={tag} 100%41", "{tag} 100%41", "cn={tag} 100A", "{tag} 100A"},
        {"an encoded comma and equals sign", "cn={tag}%2Cou%3DStaff", "{tag}%2Cou%3DStaff", "cn={tag},ou=Staff",
         "{tag}"},
        {"an escaped plus sign", "cn={tag} a\\+b", "{tag} a+b", "cn={tag} a\\ b", "{tag} a b"},
        {"a multi-valued RDN", "cn={tag}+sn=Multi", "{tag}", "cn={tag} sn=Multi", "{tag} sn=Multi"},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = uniqueName("Exact");
        const std::string targetDn = tagged(c.targetRdn, tag) + people;
        const std::string decoyDn = tagged(c.decoyRdn, tag) + people;
        // The sn Multi tells the target from the decoy in the search below. It also has to match
        // the RDN of the last case, since an entry must hold the values its RDN names.
        const ScratchEntry target(targetDn,
                                  {{"objectClass", "inetOrgPerson"}, {"cn", tagged(c.targetCn, tag)}, {"sn", "Multi"}});
        const ScratchEntry decoy(decoyDn,
                                 {{"objectClass", "inetOrgPerson"}, {"cn", tagged(c.decoyCn, tag)}, {"sn", "Decoy"}});
        // Both scratch entries carry the tag and are left out of this list, so it must be the same
        // after the deletion.
        const std::vector<std::string> others = fixtureDns();
        // The DN as the server writes it (it may choose other escapes).
        const std::vector<Entry> found = directory().search("(&(sn=Multi)(cn=" + tag + "*))");
        // The decoy's cn can match the filter too, but its sn is Decoy, so just the target is
        // left.
        ASSERT_EQ(found.size(), 1u);
        const std::string shownDn = found[0].dn;

        const CgiResult listing = search("name", tag, deletionConfig());
        ASSERT_TRUE(listing.exitedWith(0)) << listing;
        std::string deleteQuery;
        // The link is picked by the DN it carries and not by its place on the page, because the
        // listing may show the decoy as well.
        for (const std::string& query : programLinkQueries(listing.body(), "createdeleteform")) {
            const std::size_t value = query.find('=') + 1;
            // The value runs from the first equals sign to the next ampersand. When there is none,
            // find gives npos and substr takes the rest of the query. One decoding must yield the
            // DN exactly as the server writes it.
            if (decodeComponent(query.substr(value, query.find('&') - value)) == shownDn) {
                deleteQuery = query;
            }
        }
        ASSERT_FALSE(deleteQuery.empty()) << listing.body();

        // The query goes out as the page had it and is not built anew, so the program's own
        // encoding of the DN is what gets tested.
        const CgiResult confirmation = get(deleteQuery, deletionConfig());
        ASSERT_TRUE(confirmation.exitedWith(0)) << confirmation;
        EXPECT_IN_ORDER(confirmation.body(), {"Entry to delete: " + escapeMarkup(shownDn) + "</p>"});
        Fields submitted = formInputs(confirmation.body());
        ASSERT_EQ(submitted.size(), 3u) << confirmation.body();
        submitted[1].second = Directory::admin.password;
        const CgiResult deletion = postForm(submitted, deletionConfig());
        ASSERT_TRUE(deletion.exitedWith(0)) << deletion;
        EXPECT_IN_ORDER(deletion.body(), {"<h2>Entry Deleted</h2>\n" + escapeMarkup(shownDn) + "</body></html>"});

        EXPECT_FALSE(directory().exists(targetDn));
        // A second decoding anywhere between the link and the delete call would have removed this
        // entry instead of the target.
        EXPECT_TRUE(directory().exists(decoyDn));
        EXPECT_EQ(fixtureDns(), others);
    }
}

// The library takes DNs as C strings: a DN with a NUL byte would reach the
// server cut at the NUL and name the entry before it.
TEST(Deletion, ADnHoldingANulByteIsRefused)
{
    const ScratchEntry entry = ScratchEntry::person(uniqueName("Delete Nul"));
    // The length 14 has to be given: built from the bare literal, the string would end at the NUL
    // in front and be empty. It counts the NUL and the 13 characters after it. The password is
    // right, so the refusal can only be due to the DN.
    const CgiResult result = deleteRequest(entry.dn() + std::string("\0,ou=Elsewhere", 14), "adminpw", deletionConfig());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Delete failed</h2>\nInvalid DN syntax\n</body></html>"});
    EXPECT_IN_ORDER(result.err, {"ldap_delete_s: Invalid DN syntax (34)"});
    // Cut at the NUL, the DN would have been exactly that of this entry, so its survival is the
    // point of the test.
    EXPECT_TRUE(directory().exists(entry.dn()));
}

} // namespace
} // namespace quorlex::test
