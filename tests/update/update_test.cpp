// The update of an entry from a submitted modify form, against the test
// directory: what changes and what never does, the bind identity and its
// failures, and a modify form sent back unchanged.

#include <strings.h>

#include <algorithm>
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

// Each test adds an entry under a unique name, posts an update for it through the CGI program with
// a Config of its own, then checks the outcome from both sides: the page and error output of the
// run, and the values the directory holds afterwards. The second check matters as much as the
// first, since a page can claim an outcome the entry does not show. Some tests build the request
// by hand with updateRequest, others fetch the modify form first and post its inputs back. Those
// take a snapshot before posting, because the comparison needs the state the form was built from.
const char* const kFooter = "</body></html>";

// The fixture is shared by the whole file, so tests keep out of each other's way by taking their
// entry names from uniqueName.
const Directory& directory() { return Directory::fixture(); }

// The surname ScratchEntry::person gives: the last word of the cn.
std::vector<std::string> defaultSn(const std::string& cn) { return {cn.substr(cn.rfind(' ') + 1)}; }

// Position 0 carries the modify flag and givenName does not: neither may
// ever change.
Config fieldsWithOneLocked()
{
    Config config;
    // Clearing first leaves these five fields as the only ones, which puts cn at position 0. The
    // flags differ in one place: givenName ends its run with T:T:F where the others have T:T:T.
    config.clearFields()
        .field("field:cn:F:F:Name:name:T:T:T:30:0::F")
        .field("field:sn:F:F:Surname:surname:T:T:T:30:0::F")
        .field("field:givenName:F:F:Given name:given:T:T:F:30:0::F")
        .field("field:description:F:F:Description:about:T:T:T:30:0::F")
        .field("field:mail:F:F:E-mail:mail:T:T:T:30:0::F");
    return config;
}

// Builds the request by hand, without fetching a form. The caller's fields keep their order and
// their duplicates, which the test with two mail keys depends on, and the entry is named by its
// full DN.
Fields updateRequest(const ScratchEntry& entry, const std::string& cn, Fields fields)
{
    Fields request = {{"quorlexdomain", Config::domain}};
    request.insert(request.end(), fields.begin(), fields.end());
    request.emplace_back("entrydn", entry.dn());
    request.emplace_back("ldapcn", cn);
    return request;
}

// One request mixes fields that may change with fields that may not. Both locked fields are
// submitted as "Hacked" and must neither reach the directory nor get a row in the result table.
TEST(Update, ReplacesSubmittedFieldsOnly)
{
    // The name holds characters that need escaping in HTML, and two of them, < and >, in a DN as
    // well.
    const std::string cn = uniqueName("Update <b>&");
    const ScratchEntry entry = ScratchEntry::person(
        cn, {{"givenName", "Keep"}, {"description", "Old description"}, {"mail", "old@example.org"}});
    const CgiResult result = postForm(updateRequest(entry, cn,
                                                    {{"cn", "Hacked"},
                                                     {"sn", "New <i>"},
                                                     {"givenName", "Hacked"},
                                                     {"description", ""},
                                                     {"MAIL", "first@example.org"},
                                                     {"mail", "second@example.org"},
                                                     {"updatepassword", "adminpw"}}),
                                      fieldsWithOneLocked());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Only the fixed start of the name is escaped by hand; the rest, cut off by length, is
    // appended as it stands. The heading thus expects "Update &lt;b&gt;&amp;" plus that rest. The
    // DN is escaped twice, first for LDAP to \<b\>&, then for HTML to \&lt;b\&gt;&amp;.
    const std::string escapedCn = "Update &lt;b&gt;&amp;" + cn.substr(std::string("Update <b>&").size());
    EXPECT_IN_ORDER(result.body(),
                    {"<h1>QUORLEX: Database Update</h1>\n<h2>" + escapedCn + "</h2>",
                     "<dl><dd><table border=\"1\" cellspacing=\"2\" cellpadding=\"2\" >\n"
                     "<tr><td bgcolor=\"silver\" >Surname: </td><td>New &lt;i&gt;</td></tr>\n"
                     "<tr><td bgcolor=\"silver\" >Description: </td><td></td></tr>\n"
                     "<tr><td bgcolor=\"silver\" >E-mail: </td><td>first@example.org</td></tr>\n"
                     "</table></dl><p>\n",
                     "DN to be modified: cn=Update \\&lt;b\\&gt;&amp;" + cn.substr(std::string("Update <b>&").size()) +
                         ",ou=People,dc=example,dc=org<br />\n<h2>Update Complete</h2>\n",
                     std::string("</p><hr /><p>\n") + kFooter});
    // The heading and the DN line show the cn, so the locked Name field is looked for by its row
    // label, with the colon, and not by its value.
    EXPECT_TRUE(lacks(result.body(), "Given name"));
    EXPECT_TRUE(lacks(result.body(), ">Name: "));

    EXPECT_EQ(directory().values(entry.dn(), "cn"), std::vector<std::string>{cn});
    EXPECT_EQ(directory().values(entry.dn(), "sn"), std::vector<std::string>{"New <i>"});
    EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"Keep"});
    // An attribute without values does not exist in LDAP, so an emptied field reads back as no
    // values at all.
    EXPECT_TRUE(directory().values(entry.dn(), "description").empty());
    EXPECT_EQ(directory().values(entry.dn(), "mail"), std::vector<std::string>{"first@example.org"});
}

// Shows that nothing is contacted by pointing the domain at a closed port, where a connection
// attempt would leave an error on the page.
TEST(Update, UpdateModifyOffOpensNoConnection)
{
    const std::string cn = uniqueName("Update Off");
    const ScratchEntry entry = ScratchEntry::person(cn);
    const Fields request = updateRequest(entry, cn, {{"sn", "Changed"}, {"updatepassword", "adminpw"}});
    const std::string closed = "LdapPort:" + std::to_string(closedPort());

    // The same request with the update on reaches the closed port and says so.
    const CgiResult on = postForm(request, Config().setting(closed));
    // This is the control: without it, the silence of the second run could also mean that the port
    // setting had no effect.
    EXPECT_IN_ORDER(on.body(), {"Unable to bind with LDAP server 127.0.0.1", "Can't contact LDAP server"});

    const CgiResult off = postForm(request, Config().setting(closed).setting("UpdateModify:F"));
    ASSERT_TRUE(off.exitedWith(0)) << off;
    // The footer follows the heading directly, so neither a table nor a bind error nor a result
    // stands between them.
    EXPECT_IN_ORDER(off.body(), {"<h1>QUORLEX: Database Update</h1>\n<h2>" + cn + "</h2>" + kFooter});
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(directory().values(entry.dn(), "sn"), defaultSn(cn));
}

// Posts a change of the entry's sn to "Changed" with the identity keys
// given, on the standard domain with the settings lines added.
CgiResult postSurnameChange(const ScratchEntry& entry, const std::string& cn, const std::vector<std::string>& settings,
                            const Fields& identity)
{
    Fields fields = {{"sn", "Changed"}};
    fields.insert(fields.end(), identity.begin(), identity.end());
    Config config;
    for (const std::string& line : settings) {
        config.setting(line);
    }
    // Entry, cn and surname change are the same in each case, so a difference in outcome comes
    // from the settings and identity keys alone.
    return postForm(updateRequest(entry, cn, fields), config);
}

struct MissingCase {
    const char* name;
    std::vector<std::string> settings;
    // The updatebinddn and updatepassword keys to post. A key left out and a key sent empty are
    // separate cases, and both count as missing.
    Fields identity;
    std::string expected; // from the headings to the end of the page
};

// A missing name or password must end the update before the directory is touched. The user name is
// asked for only with UpdateDnInput on, and those two cases send a correct password so that the
// name is the one thing missing.
TEST(Update, MissingUserNameOrPasswordChangesNothing)
{
    const std::string pwText = "<h3>Password Required</h3>\nA password is required to update the database.</p>";
    // The expected texts run to the end of the page, so output after the message would break the
    // match. The minimal page puts the cn directly before the message, hence the {cn} placeholder;
    // the name itself is made only inside the loop.
    const MissingCase cases[] = {
        {"no user name", {"UpdateDnInput:T"}, {{"updatepassword", "adminpw"}},
         "<h3>User Name Required</h3>\nA user name is required to update the database.</p>" + std::string(kFooter)},
        {"empty user name", {"UpdateDnInput:T"}, {{"updatebinddn", ""}, {"updatepassword", "adminpw"}},
         "<h3>User Name Required</h3>\nA user name is required to update the database.</p>" + std::string(kFooter)},
        {"no password", {}, {}, pwText + kFooter},
        {"empty password", {}, {{"updatepassword", ""}}, pwText + kFooter},
        {"no password, minimal page", {"PageType:HtmlMinimal"}, {}, "</h1>\n{cn}" + pwText + kFooter},
        {"no password, WML page", {"PageType:WmlMinimal"}, {}, "</b></p>\n</card>\n</wml>\n"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cn = uniqueName("Update Missing");
        const ScratchEntry entry = ScratchEntry::person(cn);
        const CgiResult result = postSurnameChange(entry, cn, c.settings, c.identity);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        std::string expected = c.expected;
        // Only one case holds the placeholder. The test for npos is needed because replace throws
        // std::out_of_range when given that position.
        if (expected.find("{cn}") != std::string::npos) {
            expected.replace(expected.find("{cn}"), 4, cn);
        }
        EXPECT_IN_ORDER(result.body(), {expected});
        // A failed modify still prints this line, as the refused case of PagePerPageType shows, so
        // its absence means the run stopped earlier.
        EXPECT_TRUE(lacks(result.body(), "DN to be modified"));
        EXPECT_EQ(directory().values(entry.dn(), "sn"), defaultSn(cn));
    }
}

struct IdentityCase {
    const char* name;
    std::vector<std::string> settings;
    Fields identity;
    // Whether sn must end up as "Changed". When false, the run must also leave a bind error in its
    // error output.
    bool changes;
    std::vector<std::string> expected;
};

// Covers both sources of the bind name and of the password. With UpdateDnInput the name typed
// becomes a cn below SearchBase, so "admin" with dc=example,dc=org binds as
// cn=admin,dc=example,dc=org; otherwise the domain's BindDn is used. With UpdatePassword off the
// domain's BindPw takes the place of a typed password.
TEST(Update, BindIdentityFromTheFormOrTheDomain)
{
    // One text serves a wrong password and an unknown user name alike, since both come back as
    // invalid credentials. With kFooter appended it must also end the page, so no update result
    // can follow.
    const std::string refused = "Unable to bind with LDAP server 127.0.0.1</p>\n"
                                "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n"
                                " Bind password incorrect. \nInvalid credentials\n";
    const IdentityCase cases[] = {
        {"user name below SearchBase", {"UpdateDnInput:T", "SearchBase:dc=example,dc=org"},
         {{"updatebinddn", "admin"}, {"updatepassword", "adminpw"}}, true, {"<h2>Update Complete</h2>"}},
        // Unescaped, the comma would make the name cn=admin,dc=example,dc=org.
        {"a comma in the user name stays in the cn", {"UpdateDnInput:T", "SearchBase:dc=org"},
         {{"updatebinddn", "admin,dc=example"}, {"updatepassword", "adminpw"}}, false, {refused + kFooter}},
        {"wrong password for BindDn", {}, {{"updatepassword", "wrong"}}, false, {refused + kFooter}},
        {"BindPw when no password is asked", {"UpdatePassword:F"}, {}, true, {"<h2>Update Complete</h2>"}},
        {"wrong BindPw", {"UpdatePassword:F", "BindPw:wrong"}, {}, false, {refused + kFooter}},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cn = uniqueName("Update Identity");
        const ScratchEntry entry = ScratchEntry::person(cn);
        const CgiResult result = postSurnameChange(entry, cn, c.settings, c.identity);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), c.expected);
        // The directory is checked in the refused cases too: a page with an error alone would not
        // show that the entry stayed as it was.
        EXPECT_EQ(directory().values(entry.dn(), "sn"),
                  c.changes ? std::vector<std::string>{"Changed"} : defaultSn(cn));
        if (!c.changes) {
            // The program's error output carries the numeric LDAP result as well, where 49 is
            // invalidCredentials.
            EXPECT_IN_ORDER(result.err, {"ldap_bind: Invalid credentials (49)"});
        }
    }
}

struct PageCase {
    const char* pageType;
    Fields fields;
    // Also picks the directory check and the trace text, which has to tell the two HtmlMinimal
    // cases apart.
    bool changes;
    std::string expected; // {cn} and {dn} stand for the entry's
};

// UpdatePassword is off, so the requests need no identity keys. The refused case empties sn: a
// person entry must have a surname, so the server rejects the change as an object class violation.
TEST(Update, PagePerPageType)
{
    const PageCase cases[] = {
        {"HtmlMinimal", {{"sn", "Changed"}}, true,
         "</h1>\n{cn}<table cellspacing=\"1\" >\n<tr><td bgcolor=\"silver\" >Surname: </td><td>Changed</td></tr>\n"
         "</table>DN to be modified: {dn}<br />\nUpdate Complete\n</p><hr /><p>\n</body></html>"},
        {"HtmlMinimal", {{"sn", ""}}, false,
         "</table>DN to be modified: {dn}<br />\nUpdate Failed\n</p><hr /><p>\n</body></html>"},
        {"WmlMinimal", {{"sn", "Changed"}}, true,
         "</b></p>\n<p>DN to be modified: {dn}</p>\n</card>\n</wml>\n"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::string(c.pageType) + (c.changes ? " accepted" : " refused"));
        const std::string cn = uniqueName("Update Page");
        const ScratchEntry entry = ScratchEntry::person(cn);
        Config config;
        config.setting(std::string("PageType:") + c.pageType).setting("UpdatePassword:F");
        const CgiResult result = postForm(updateRequest(entry, cn, c.fields), config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        std::string expected = c.expected;
        // The first pair spells out its type because the type of the list is deduced from it; the
        // bare braces of the second cannot supply one. Only the first occurrence of a placeholder
        // is replaced, so an expected text may hold each of them once.
        for (const auto& [placeholder, value] : {std::pair<std::string, std::string>{"{cn}", cn}, {"{dn}", entry.dn()}}) {
            if (expected.find(placeholder) != std::string::npos) {
                expected.replace(expected.find(placeholder), placeholder.size(), value);
            }
        }
        EXPECT_IN_ORDER(result.body(), {expected});
        // The server's reason for the refusal stays off these minimal pages, which say only
        // "Update Failed".
        EXPECT_TRUE(lacks(result.body(), "Object class violation"));
        EXPECT_EQ(directory().values(entry.dn(), "sn"),
                  c.changes ? std::vector<std::string>{"Changed"} : defaultSn(cn));
    }
}

// Every attribute of the entry with its values, in a stable order.
std::vector<std::pair<std::string, std::string>> snapshot(const std::string& cn)
{
    // "*" asks for user attributes only. Operational ones such as modifyTimestamp change with a
    // write and would make two snapshots differ. The cn goes into the filter as it is, so it must
    // not hold parentheses, an asterisk or a backslash.
    const std::vector<Entry> found = directory().search("(cn=" + cn + ")", Directory::peopleBase, {"*"});
    if (found.size() != 1) {
        // ASSERT macros need a function returning void, so the failure is recorded here and an
        // empty list returned. Two empty snapshots would compare equal, but the test has failed by
        // then.
        ADD_FAILURE() << found.size() << " entries named " << cn;
        return {};
    }
    auto attributes = found[0].attributes;
    // LDAP promises no order for attributes or their values. Sorting the pairs by name, then
    // value, lets snapshots be compared with ==.
    std::sort(attributes.begin(), attributes.end());
    return attributes;
}

// Fetches the modify form, fills in the password and posts everything else as it came. Attributes
// the form cannot carry as one text value, such as two telephone numbers or a photo, must survive
// the update.
TEST(Update, UnchangedModifyFormKeepsMultiValuedAndBinaryAttributes)
{
    const std::string photo("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\xff\xd9", 13);
    const std::string cn = uniqueName("Update Roundtrip");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Round"},
                                                         {"mail", "round@example.org"},
                                                         {"telephoneNumber", "+1 555 0201"},
                                                         {"telephoneNumber", "+1 555 0202"},
                                                         {"description", ":not shown as text"},
                                                         {"jpegPhoto", photo}});
    Config config;
    config.field("field:jpegPhoto:F:F:Photo:photo:F:T:T:10:0::F");
    const auto before = snapshot(cn);

    const CgiResult form = get(formBody({{"quorlexdomain", Config::domain}, {"createupdateform", cn}}), config);
    ASSERT_TRUE(form.exitedWith(0)) << form;
    Fields submitted = formInputs(form.body());
    // Without this check an empty request would change nothing either, and the comparison of
    // snapshots would prove little.
    ASSERT_FALSE(submitted.empty()) << form.body();
    for (auto& [name, value] : submitted) {
        if (name == "updatepassword") {
            // The one input changed: the password has to be typed by the user.
            value = Directory::admin.password;
        }
    }

    const CgiResult update = postForm(submitted, config);
    ASSERT_TRUE(update.exitedWith(0)) << update;
    EXPECT_IN_ORDER(update.body(), {"<tr><td bgcolor=\"silver\" >Given name: </td><td>Round</td></tr>",
                                    "DN to be modified: " + entry.dn(), "<h2>Update Complete</h2>"});
    // No row for these two means they were not taken as submitted fields, so they were neither
    // rewritten nor emptied.
    EXPECT_TRUE(lacks(update.body(), "Telephone: "));
    EXPECT_TRUE(lacks(update.body(), "Photo: "));
    EXPECT_EQ(snapshot(cn), before);
    // The snapshots only show that the photo did not change in between; this compares it with the
    // bytes the test set out to store.
    EXPECT_EQ(directory().values(entry.dn(), "jpegPhoto"), std::vector<std::string>{photo});
}

// One round trip through the modify form. The expected entry is worked out from the snapshot and
// replaced, so a case lists only what differs.
struct RoundTripCase {
    const char* name;
    Fields edits;        // inputs the user changes before posting: name, new value
    // An empty value stands for an attribute that is gone afterwards, as with mail in "one field
    // emptied".
    Attributes replaced; // what the directory then holds for those attributes
};

// The modify form is built with the reading identity, which may not see
// everything the entry holds; posted back, it changes only what the user
// changed, whatever the form could not show or the browser could not carry.
TEST(Update, ThePostedFormChangesOnlyTheFieldsTheUserChanged)
{
    const std::string photo("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\xff\xd9", 13);
    // The last case fills an input that was shown empty although the entry holds E-42. The typed
    // E-7 must replace the old value, not join it, while the other cases must leave E-42 alone.
    const RoundTripCase cases[] = {
        {"posted unchanged", {}, {}},
        {"one field changed", {{"givenName", "Changed"}}, {{"givenName", "Changed"}}},
        {"one field emptied", {{"mail", ""}}, {{"mail", ""}}},
        {"the hidden attribute's empty input filled", {{"employeeNumber", "E-7"}}, {{"employeeNumber", "E-7"}}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cn = uniqueName("Update Shown");
        const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Round"},
                                                             {"mail", "shown@example.org"},
                                                             {"telephoneNumber", "+1 555 0301"},
                                                             {"telephoneNumber", "+1 555 0302"},
                                                             {"description", std::string("Nul\0byte", 8)},
                                                             {"jpegPhoto", photo},
                                                             {"employeeNumber", "E-42"}});
        Config config;
        config.field("field:jpegPhoto:F:F:Photo:photo:F:T:T:10:0::F")
            .field("field:employeeNumber:F:F:Number:number:F:T:T:10:0::F");
        // Read through the fixture and not through the program, so it also covers what the form's
        // reading identity cannot see.
        const auto before = snapshot(cn);

        const CgiResult form = get(formBody({{"quorlexdomain", Config::domain}, {"createupdateform", cn}}), config);
        ASSERT_TRUE(form.exitedWith(0)) << form;
        // The reading identity does not see the number: the form offers an empty input.
        EXPECT_IN_ORDER(form.body(), {"<tr><td>Number:</td><td><input type=\"text\" name=employeeNumber size=\"10\">"});
        // The value must not appear anywhere in the form, so the request posted back cannot be
        // what preserves it.
        EXPECT_TRUE(lacks(form.body(), "E-42"));
        Fields submitted = formInputs(form.body());
        for (auto& [name, value] : submitted) {
            if (name == "updatepassword") {
                value = Directory::admin.password;
            }
            // An edit takes effect only where the form offers an input of exactly that name; one
            // for an input that is not there would be dropped without a word.
            for (const auto& [edited, newValue] : c.edits) {
                if (name == edited) {
                    value = newValue;
                }
            }
        }

        const CgiResult update = postForm(submitted, config);
        ASSERT_TRUE(update.exitedWith(0)) << update;
        // "Update Complete" is expected even when nothing was edited: a form posted back unchanged
        // is a success, not an error.
        EXPECT_IN_ORDER(update.body(), {"<tr><td bgcolor=\"silver\" >Given name: </td><td>", "DN to be modified: ",
                                        "<h2>Update Complete</h2>\n</p><hr /><p>\n</body></html>"});
        // Starts from the old entry and applies the case to it. For "one field emptied" the mail
        // pair is removed and nothing added; for "one field changed" givenName loses Round and
        // gains Changed. Everything else must match the snapshot.
        auto expected = before;
        for (const auto& [attribute, value] : c.replaced) {
            // A structured binding cannot be captured before C++20.
            const std::string& name = attribute;
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&name](const auto& pair) {
                                              // Attribute names ignore case in LDAP, so the old
                                              // values are found whatever their spelling. The new
                                              // pair is added as the case spells it, and the final
                                              // comparison is exact, so that spelling must match
                                              // what the directory returns.
                                              return strcasecmp(pair.first.c_str(), name.c_str()) == 0;
                                          }),
                           expected.end());
            if (!value.empty()) {
                expected.emplace_back(attribute, value);
            }
        }
        // New pairs were appended at the end, while snapshot returns its list sorted.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(snapshot(cn), expected);
    }
}

// Submitted values keep every byte: a NUL does not end them.
TEST(Update, ASubmittedValueKeepsItsBytesAfterANul)
{
    const std::string cn = uniqueName("Update Nul");
    const ScratchEntry entry = ScratchEntry::person(cn);
    // The length is given because a plain literal would end at the NUL: 6 bytes of "before", the
    // NUL and 5 of "after" make 12.
    const std::string value("before\0after", 12);
    const CgiResult result =
        postForm(updateRequest(entry, cn, {{"description", value}, {"updatepassword", "adminpw"}}), Config());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Complete</h2>"});
    EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{value});
}

// The user name becomes a DN value with its control characters escaped:
// a tab or line feed at its edges no longer vanishes at the server.
TEST(Update, UserNameWithControlCharactersAtItsEdgesBindsAsItself)
{
    const std::string cn = "\t" + uniqueName("Edge User") + "\n";
    // The same name as an RDN: substr drops the tab and the line feed at the ends, and \09 and
    // \0A, their hex escapes, take their places. The part in between is copied unescaped, so it
    // must hold no DN special characters.
    const std::string rdn = "cn=\\09" + cn.substr(1, cn.size() - 2) + "\\0A";
    // Built from a full DN because the RDN needs its escapes written out. The cn attribute holds
    // the raw characters, and the password lets this entry bind.
    const ScratchEntry user(rdn + "," + Directory::peopleBase, {{"objectClass", "inetOrgPerson"},
                                                                 {"cn", cn},
                                                                 {"sn", "Edge"},
                                                                 {"userPassword", "edgepw"}});
    Config config;
    config.setting("UpdateDnInput:T");
    // The user changes its own entry, so one entry serves as bind identity and as target. The name
    // is posted raw; escaping it is the program's part.
    const CgiResult result = postForm(
        {{"quorlexdomain", Config::domain}, {"sn", "Changed"}, {"updatebinddn", cn}, {"updatepassword", "edgepw"},
         {"entrydn", user.dn()}},
        config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Complete</h2>"});
    EXPECT_EQ(directory().values(user.dn(), "sn"), std::vector<std::string>{"Changed"});
}

// Cut at its NUL byte, the DN would name another entry.
TEST(Update, AnEntryDnHoldingANulByteIsRefused)
{
    const std::string cn = uniqueName("Update Nul Dn");
    const ScratchEntry entry = ScratchEntry::person(cn);
    // Up to the NUL the DN is that of the entry just added, and the password is right. A cut DN
    // would therefore make this update succeed, which the check of sn at the end would reveal.
    const CgiResult result = postForm({{"quorlexdomain", Config::domain},
                                       {"sn", "Changed"},
                                       {"updatepassword", "adminpw"},
                                       {"entrydn", entry.dn() + std::string("\0x", 2)}},
                                      Config());
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // The heading is that of a failed update, not a bind error, so the identity was accepted and
    // the DN alone was refused. In LDAP, 34 is invalidDNSyntax.
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Failed</h2>\nInvalid DN syntax\n"});
    EXPECT_IN_ORDER(result.err, {"ldap_modify_s: Invalid DN syntax (34)"});
    EXPECT_EQ(directory().values(entry.dn(), "sn"), defaultSn(cn));
}

} // namespace
} // namespace quorlex::test
