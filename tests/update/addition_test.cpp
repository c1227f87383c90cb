// The addition of an entry from the administrator's add form, against the
// test directory: the composed cn and DN, the mandatory check, the page of
// a success and of a refusal, and the WML page.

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

const Directory& directory() { return Directory::fixture(); }

// The same four classes, in this order, are what the success test expects to read back from the
// stored entry.
const std::vector<std::string> kObjectClasses = {"ObjectClass:top", "ObjectClass:person",
                                                 "ObjectClass:organizationalPerson", "ObjectClass:inetOrgPerson"};

// The add form's inputs; only the surname is mandatory.
Config additionConfig(const std::vector<std::string>& rules, bool objectClasses = true)
{
    // Each line ties a form field to an LDAP attribute and says whether it is mandatory: "surname"
    // fills sn and must not be empty. The order of the lines matters, because the success page is
    // expected to list its rows in it.
    Config config;
    for (const char* line : {"AddAttribute:given:givenName:F", "AddAttribute:middle:initials:F",
                             "AddAttribute:surname:sn:T", "AddAttribute:fullname:cn:F",
                             "AddAttribute:unit:ou:F", "AddAttribute:email:mail:F"}) {
        config.setting(line);
    }
    // Left out for the refusal case in which the server turns down an entry without object
    // classes.
    if (objectClasses) {
        for (const std::string& line : kObjectClasses) {
            config.setting(line);
        }
    }
    // The order of the rules counts too: with DefineAddCn for givenName, initials and sn, the
    // tests expect a cn with its parts in that sequence.
    for (const std::string& line : rules) {
        config.setting(line);
    }
    return config;
}

Fields addRequest(const Fields& values, const std::string& password = "adminpw")
{
    // The value of adddn does not show up in any expected DN; those are composed from the rules
    // and the form's values.
    Fields request = {{"quorlexdomain", Config::domain}, {"adddn", "x"}};
    // An empty password leaves the field out of the request altogether, instead of sending it with
    // no value.
    if (!password.empty()) {
        request.emplace_back("addpassword", password);
    }
    // Appended as a list, so a field may occur more than once and keeps its place, which the test
    // with the repeated "given" depends on.
    request.insert(request.end(), values.begin(), values.end());
    return request;
}

// Joins the parts as they are and escapes nothing; a caller whose value holds a comma or a control
// character must pass the RDN already escaped.
std::string peopleDn(const std::string& rdn) { return rdn + "," + Directory::peopleBase; }

// One form and the entry it must produce. The cn is the raw value as stored, while the dn carries
// its escapes, so the two differ for a name such as "Lopez, X", which is "Lopez\, X" in the DN.
struct CompositionCase {
    const char* name;
    std::vector<std::string> rules;
    Fields values;
    std::string cn; // the cn the entry gets
    std::string dn;
};

TEST(Addition, ComposesCnAndDn)
{
    const std::string s = uniqueName("Public");
    const std::vector<std::string> cnRules = {"DefineAddCn:givenName", "DefineAddCn:initials", "DefineAddCn:sn",
                                              "DefineAddDn:cn"};
    // Works on a copy, so the extra rules of one case do not reach the next.
    auto with = [&cnRules](std::vector<std::string> more) {
        std::vector<std::string> rules = cnRules;
        rules.insert(rules.end(), more.begin(), more.end());
        return rules;
    };
    // The parts of a cn are joined by single blanks, and an empty part still gets its place:
    // "John", "" and the surname give "John", two blanks, surname. In the SearchBase case the DN
    // takes cn and then ou=People from the form, and with dc=example,dc=org below them it ends up
    // equal to the usual one under the people base.
    const CompositionCase cases[] = {
        {"middle initial with its period", with({"AddRuleMIperiod:T"}),
         {{"given", "John"}, {"middle", "Q"}, {"surname", s}}, "John Q. " + s, peopleDn("cn=John Q. " + s)},
        {"no period without the rule", cnRules, {{"given", "John"}, {"middle", "Q"}, {"surname", s}},
         "John Q " + s, peopleDn("cn=John Q " + s)},
        {"a one-letter given name gets no period", with({"AddRuleMIperiod:T"}),
         {{"given", "J"}, {"middle", "Q"}, {"surname", s}}, "J Q. " + s, peopleDn("cn=J Q. " + s)},
        {"an empty component keeps its blank", cnRules, {{"given", "John"}, {"surname", s}}, "John  " + s,
         peopleDn("cn=John  " + s)},
        {"cn without DefineAddCn takes the form's cn", {"DefineAddDn:cn"},
         {{"fullname", "Full " + s}, {"surname", s}}, "Full " + s, peopleDn("cn=Full " + s)},
        {"several components below SearchBase", with({"DefineAddDn:ou", "SearchBase:dc=example,dc=org"}),
         {{"given", "Ann"}, {"surname", s}, {"unit", "People"}}, "Ann  " + s, peopleDn("cn=Ann  " + s)},
        {"a comma is escaped in the DN and kept in the value", cnRules,
         {{"given", "Ann"}, {"surname", "Lopez, " + s}}, "Ann  Lopez, " + s, peopleDn("cn=Ann  Lopez\\, " + s)},
        // Control characters are written as escapes, so those at the edges do not vanish at the server.
        {"a tab and a line feed at the edges of a DN value", {"DefineAddDn:cn"},
         {{"fullname", "\tEdge " + s + "\n"}, {"surname", s}}, "\tEdge " + s + "\n",
         peopleDn("cn=\\09Edge " + s + "\\0A")},
        {"a carriage return at the end and one inside", {"DefineAddDn:cn"},
         {{"fullname", "Car\rriage " + s + "\r"}, {"surname", s}}, "Car\rriage " + s + "\r",
         peopleDn("cn=Car\\0Driage " + s + "\\0D")},
    };
    for (const CompositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up before the request, so the entry also goes when an ASSERT leaves the test early.
        // It goes at the end of each pass, before the next case runs.
        const RemoveAfter cleanup(c.dn);
        const CgiResult result = postForm(addRequest(c.values), additionConfig(c.rules));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // The page is expected to print the DN with its escapes, on a line of its own right after
        // the heading.
        EXPECT_IN_ORDER(result.body(), {"<h2>Entry addition complete</h2>\n" + c.dn + "\n"});
        EXPECT_TRUE(directory().exists(c.dn)) << c.dn;
        const std::vector<std::string> cns = directory().values(c.dn, "cn");
        // Counts the composed value instead of comparing the whole list: it must be there exactly
        // once, byte for byte, including a tab or line feed at its edges.
        EXPECT_EQ(std::count(cns.begin(), cns.end(), c.cn), 1) << c.cn;
    }
}

TEST(Addition, SuccessShowsTheAddedAttributesInConfigurationOrder)
{
    const std::string s = uniqueName("Added");
    // The DN is built from "Second", the last "given" of the request that is not empty.
    const std::string dn = peopleDn("cn=Second " + s);
    const RemoveAfter cleanup(dn);
    // Request order differs from configuration order; "given" is repeated
    // and its empty third occurrence does not clear the second.
    const CgiResult result = postForm(addRequest({{"email", "a<b>@example.org"},
                                                  {"surname", s},
                                                  {"given", "First"},
                                                  {"given", "Second"},
                                                  {"given", ""},
                                                  {"unknown", "ignored"}}),
                                      additionConfig({"DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"}));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // The rows stand in one unbroken fragment, so the check also proves that nothing lies between
    // them: no row for the fields left out (middle, fullname, unit) and none for the unknown one.
    // The request sends mail, sn, givenName; the page must show givenName, sn, mail.
    EXPECT_IN_ORDER(result.body(),
                    {"<h1>QUORLEX: Database Entry Addition</h1>\n"
                     "</p><dl><dd><table border=\"1\" cellspacing=\"2\" cellpadding=\"2\" >\n"
                     "<tr><td bgcolor=\"silver\" >givenName: </td><td>Second</td></tr>\n"
                     "<tr><td bgcolor=\"silver\" >sn: </td><td>" +
                         s +
                         "</td></tr>\n"
                         "<tr><td bgcolor=\"silver\" >mail: </td><td>a&lt;b&gt;@example.org</td></tr>\n"
                         "</table>\n</dl><p>\n"
                         "<h2>Entry addition complete</h2>\n" +
                         dn + "\n</p><hr /><p>\n</body></html>"});
    // The classes are stored with the entry, as the last check of this test shows, but are not to
    // be listed on the page.
    EXPECT_TRUE(lacks(result.body(), "objectclass"));
    EXPECT_EQ(directory().values(dn, "givenName"), std::vector<std::string>{"Second"});
    // The escaping of the angle brackets belongs to the page; the directory must hold the value as
    // it was typed.
    EXPECT_EQ(directory().values(dn, "mail"), std::vector<std::string>{"a<b>@example.org"});
    // The list needs its own parentheses, because the preprocessor would take the commas between
    // the braces for further macro arguments. The comparison covers the order of the classes as
    // well.
    EXPECT_EQ(directory().values(dn, "objectClass"),
              (std::vector<std::string>{"top", "person", "organizationalPerson", "inetOrgPerson"}));
}

TEST(Addition, MissingMandatoryValueAddsNothing)
{
    for (const char* pageType : {"HtmlExtra", "WmlMinimal"}) {
        SCOPED_TRACE(pageType);
        const std::string given = uniqueName("Nameless");
        // Built anew in each pass, so each configuration gets one PageType line.
        Config config = additionConfig({"DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"});
        config.setting(std::string("PageType:") + pageType);
        // The surname is sent but empty, which must count as missing just as an absent field
        // would.
        const CgiResult result = postForm(addRequest({{"given", given}, {"surname", ""}}), config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        if (std::string(pageType) == "HtmlExtra") {
            // The path comes from the result because the message quotes the configuration file of
            // this very run. The message names the LDAP attribute sn, not the form field surname.
            EXPECT_IN_ORDER(result.body(), {"<h1>QUORLEX: Database Entry Addition</h1>\n"
                                            "<b>Error!!</b>: Missing data. <p>\n"
                                            "Data must be entered for LDAP attribute. <p> Data marked in " +
                                            result.configPath +
                                            " as mandatory was not entered for LDAP attribute: sn\n</body></html>"});
        } else {
            // On the WML page the card must close straight after its title, without the error
            // text.
            EXPECT_IN_ORDER(result.body(), {"<p><b>QUORLEX: Database Entry Addition</b></p>\n</card>\n</wml>\n"});
        }
        // A refused entry has no DN to look up, so the search goes by the given name, which is
        // unique to this pass.
        EXPECT_TRUE(directory().search("(givenName=" + given + ")").empty());
    }
}

// One request that must be turned down. The flag goes to additionConfig and the password to
// addRequest. An empty err demands an empty error output, not merely one that goes unchecked.
struct RefusalCase {
    const char* name;
    std::vector<std::string> rules;
    bool objectClasses;
    std::string password;
    std::vector<std::string> expected;
    std::string err;
};

TEST(Addition, RefusalsAddNothing)
{
    const std::string s = uniqueName("Refused");
    const std::string dn = peopleDn("cn=Ann " + s);
    const std::vector<std::string> rules = {"DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"};
    // The cases stop at different stages. The first two reach the server's add, so the page names
    // the DN it tried; without DefineAddDn that DN has an empty first part and starts with a
    // comma. The wrong password fails at the bind, and without a password the page only asks for
    // one and nothing is logged.
    const RefusalCase cases[] = {
        {"no ObjectClass line", rules, false, "adminpw",
         {"<h2>Entry addition failed</h2>\nProtocol error\n<p>Adding: " + dn + "\n</p><hr /><p>\n</body></html>"},
         "ldap_add_s: Protocol error"},
        {"no DefineAddDn line", {"DefineAddCn:givenName", "DefineAddCn:sn"}, true, "adminpw",
         {"<h2>Entry addition failed</h2>\nInvalid DN syntax\n<p>Adding: ,ou=People,dc=example,dc=org\n"},
         "ldap_add_s: Invalid DN syntax"},
        {"wrong password", rules, true, "wrong",
         {"Unable to bind with LDAP server 127.0.0.1</p>\n"
          "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n"
          " Bind password incorrect. \nInvalid credentials\n</body></html>"},
         "ldap_bind: Invalid credentials"},
        {"no password", rules, true, "",
         {"<h1>QUORLEX: Database Entry Addition</h1>\n<h3>Password Required</h3>\n"
          "A password is required to add an entry to the database.</p></body></html>"},
         ""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // If a case did add the entry, leaving it behind would make the cases after it fail with
        // the wrong error. When nothing was added, the guard finds no entry and does nothing.
        const RemoveAfter cleanup(dn);
        const CgiResult result =
            postForm(addRequest({{"given", "Ann"}, {"surname", s}}, c.password), additionConfig(c.rules, c.objectClasses));
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.body(), c.expected);
        EXPECT_TRUE(lacks(result.body(), "Entry addition complete"));
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_IN_ORDER(result.err, {c.err});
        }
        // Searching by surname finds an added entry under whatever DN it was given.
        EXPECT_TRUE(directory().search("(sn=" + s + ")").empty());
    }
}

TEST(Addition, ExistingDnIsRefusedAndLeftAsItWas)
{
    const std::string s = uniqueName("Existing");
    // The scratch entry has the cn that the rules compose from "Ann" and the surname, so both DNs
    // agree, while its givenName differs from the one in the form.
    const ScratchEntry existing = ScratchEntry::person("Ann " + s, {{"givenName", "Original"}, {"sn", s}});
    const CgiResult result =
        postForm(addRequest({{"given", "Ann"}, {"surname", s}, {"email", "new@example.org"}}),
                 additionConfig({"DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"}));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Entry addition failed</h2>\nAlready exists\n<p>Adding: " + existing.dn() +
                                    "\n</p><hr /><p>\n</body></html>"});
    EXPECT_IN_ORDER(result.err, {"ldap_add_s: Already exists"});
    // An addition that fell back to changing the entry would show here, as givenName "Ann" or a
    // mail value.
    EXPECT_EQ(directory().values(existing.dn(), "givenName"), std::vector<std::string>{"Original"});
    EXPECT_TRUE(directory().values(existing.dn(), "mail").empty());
}

TEST(Addition, WmlPageShowsNoTable)
{
    const std::string s = uniqueName("Wml");
    const std::string dn = peopleDn("cn=Ann " + s);
    const RemoveAfter cleanup(dn);
    Config config = additionConfig({"DefineAddCn:givenName", "DefineAddCn:sn", "DefineAddDn:cn"});
    config.setting("PageType:WmlMinimal");
    const CgiResult result = postForm(addRequest({{"given", "Ann"}, {"surname", s}}), config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    // Two fragments, so what stands between the card's opening and its title is left open; from
    // the title to the end of the deck the text must match exactly.
    EXPECT_IN_ORDER(result.body(), {"<card id=\"addition\" title=\"Database Entry Addition.\" newcontext=\"true\">",
                                    "<p><b>QUORLEX: Database Entry Addition</b></p>\n"
                                    "<p><b>Entry addition complete</b><br/>" + dn + "</p>\n</card>\n</wml>\n"});
    EXPECT_TRUE(lacks(result.body(), "<table"));
    EXPECT_TRUE(directory().exists(dn));
}

} // namespace
} // namespace quorlex::test
