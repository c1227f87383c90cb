// Every value of an Html5 modify form is editable on its own: the update
// removes exactly the values the user emptied and adds exactly the ones
// typed, against what the form showed, so values added by someone else
// meanwhile and values the form could not show are never touched.

#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

const Directory& directory() { return Directory::fixture(); }

// A directory does not promise an order for the values of an attribute, so the tests sort what
// they read before comparing it with a list.
std::vector<std::string> sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

class ValueEdits : public ::testing::Test {
protected:
    std::string config() const
    {
        // Built anew on each call, which also writes the counting script again. The count is not
        // lost by that, because it is kept in a file of its own that the script appends to.
        Config config;
        config.setting("PageType:Html5")
            .setting("ChangeRecordDirectory:" + work.file("records"))
            .setting("UpdateModifyTrigger:T")
            .setting("UpdateModifyTriggerData:" + work.file("data.csv"))
            .setting("UpdateModifyTriggerScript:" + countingScript())
            .field("field:mobile:F:F:Mobile:mobile:F:T:T:20:0:TEL;CELL:F")
            .field("field:employeeNumber:F:F:Employee number:employee:F:T:T:20:0::F");
        return config.text();
    }

    std::string countingScript() const
    {
        // Each run of the trigger appends one line to the file "runs".
        const std::string script = work.file("count.sh");
        std::ofstream(script) << "#!/bin/sh\necho run >> '" << work.file("runs") << "'\n";
        // The stream above is closed by now, so the script is complete on disk and can be executed
        // once it has the permission.
        chmod(script.c_str(), 0755);
        return script;
    }

    std::size_t triggerRuns() const { return occurrences(contents(work.file("runs")), "run\n"); }

    ScratchEntry person(const std::string& cn) const
    {
        // The values cover the kinds of control the form has to deal with: several values, a value
        // with a line break, a single value, a description with a tab, which the form does not
        // offer for editing, and an employee number that the form's reading identity cannot see.
        return ScratchEntry::person(cn, {{"telephoneNumber", "+46 31 100"},
                                         {"telephoneNumber", "+46 31 200"},
                                         {"telephoneNumber", "+46 31 300"},
                                         {"mail", "one@example.org"},
                                         {"mail", "two@example.org"},
                                         {"street", "Storgatan 1\nBox 12"},
                                         {"mobile", "+46 70 111"},
                                         {"description", "tab\there"},
                                         {"employeeNumber", "E-17"}});
    }

    // The form of the entry as the browser would post it, with the password.
    Fields shownForm(const std::string& cn) const
    {
        const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(statusOf(page), "200") << page.out;
        // Takes the hidden shown_ controls along with the visible ones. The program compares the
        // two to find out what the user changed, so a test edits the visible control and leaves
        // its shown_ partner alone.
        Fields fields = formControls(page.body());
        // The number picks one among the controls of the same name, counted from 0. An attribute
        // with three values therefore has its empty extra input at 3.
        control(fields, "updatepassword", 0) = "adminpw";
        return fields;
    }

    // GoogleTest makes a new fixture for each test, so the trigger count starts from nothing in
    // each of them.
    WorkDir work;
};

TEST_F(ValueEdits, TheFormOffersEveryValueWithTheInputThatFitsIt)
{
    const std::string cn = uniqueName("Form Values");
    const ScratchEntry entry = person(cn);
    const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
    // Two mail values give three inputs, field-3, field-3-1 and an empty field-3-2 for a new
    // value, each followed by a hidden shown_mail with the same content. The hidden street writes
    // its line break as a backslash and an n, while the textarea has a real one. The employee
    // number appears empty although the entry has E-17, as the form could not read it.
    EXPECT_IN_ORDER(page.body(),
                    {"<label for=\"field-3\">E-mail</label><div class=\"values\">",
                     "<input type=\"email\" id=\"field-3\" name=\"mail\" autocomplete=\"email\" "
                     "value=\"one@example.org\">",
                     "<input type=\"hidden\" name=\"shown_mail\" value=\"one@example.org\">",
                     "<input type=\"email\" id=\"field-3-1\" name=\"mail\" autocomplete=\"email\" "
                     "aria-label=\"E-mail 2\" value=\"two@example.org\">",
                     "<input type=\"email\" id=\"field-3-2\" name=\"mail\" autocomplete=\"email\" "
                     "aria-label=\"E-mail, another value\" value=\"\">",
                     "<input type=\"hidden\" name=\"shown_mail\" value=\"\">",
                     "<label for=\"field-4\">Telephone</label>",
                     "<input type=\"tel\" id=\"field-4\" name=\"telephoneNumber\" autocomplete=\"tel\" "
                     "value=\"+46 31 100\">",
                     "aria-label=\"Telephone 3\" value=\"+46 31 300\">",
                     "<label for=\"field-5\">Street</label><div class=\"values\"><textarea id=\"field-5\" "
                     "name=\"street\" rows=\"3\" autocomplete=\"street-address\">Storgatan 1\nBox 12</textarea>"
                     "<input type=\"hidden\" name=\"shown_street\" value=\"Storgatan 1\\nBox 12\">",
                     "<span class=\"label\">Description</span><span>(not editable here)</span>",
                     "<input type=\"tel\" id=\"field-12\" name=\"mobile\" autocomplete=\"tel\" value=\"+46 70 111\">",
                     "<label for=\"field-13\">Employee number</label><div class=\"values\"><input type=\"text\" "
                     "id=\"field-13\" name=\"employeeNumber\" value=\"\">"});
}

TEST_F(ValueEdits, TheFormAloneTakesTheScriptOfAddAnother)
{
    const std::string cn = uniqueName("Add Another");
    const ScratchEntry entry = person(cn);
    // The ampersand is written as &amp; because the address stands inside an attribute of the
    // page.
    const std::string script = "<script src=\"/cgi-bin/quorlex.cgi?quorlexscript=edit&amp;quorlexdomain=test\" defer>";
    const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
    // 'self' is what lets the browser load the script, since the program serves it from its own
    // address.
    EXPECT_IN_ORDER(page.headers(), {"script-src 'self' 'sha256-", "; img-src"});
    EXPECT_EQ(page.headers().find("connect-src"), std::string::npos);
    EXPECT_IN_ORDER(page.body(), {"<head>", script + "</script>", "</head>"});
    // The form again after a refusal takes it too; a page without the form does not.
    Fields fields = shownForm(cn);
    // A wrong password makes the program answer with the form again instead of a result page.
    control(fields, "updatepassword", 0) = "wrong";
    const CgiResult refused = postForm(fields, config());
    EXPECT_EQ(statusOf(refused), "403");
    EXPECT_IN_ORDER(refused.body(), {script, "<div class=\"values\">"});
    const CgiResult info = get(form({{"info", cn}, {"quorlexdomain", "test"}}), config());
    // The info page has no form to extend, so it loads no script and its policy forbids scripts
    // altogether.
    EXPECT_EQ(info.body().find("<script src"), std::string::npos);
    EXPECT_IN_ORDER(info.headers(), {"script-src 'none'"});

    const CgiResult served = get(form({{"quorlexscript", "edit"}, {"quorlexdomain", "test"}}), config());
    EXPECT_IN_ORDER(served.headers(), {"Content-Type: text/javascript; charset=UTF-8"});
    EXPECT_IN_ORDER(served.body(), {"\"Add another\"", "addEventListener(\"click\""});
}

TEST_F(ValueEdits, EachEditChangesExactlyItsValues)
{
    // The starting values of person(). The members of the struct below have the same names but
    // hold what a case expects after its edit.
    const std::vector<std::string> phones = {"+46 31 100", "+46 31 200", "+46 31 300"};
    const std::vector<std::string> mails = {"one@example.org", "two@example.org"};
    const struct {
        const char* what;
        // Emptying a control removes its value, filling the empty one at the end adds a value, and
        // overwriting does both. The street is posted with \r\n, as browsers send line breaks of a
        // textarea, and must be stored with \n.
        std::function<void(Fields&)> edit;
        std::vector<std::string> phones;
        std::vector<std::string> mails;
        std::string street;
        // False where the post equals what was shown; then the trigger must not run.
        bool changed;
    } cases[] = {
        {"remove one of three", [](Fields& f) { control(f, "telephoneNumber", 1).clear(); },
         {"+46 31 100", "+46 31 300"}, mails, "Storgatan 1\nBox 12", true},
        {"add one", [](Fields& f) { control(f, "telephoneNumber", 3) = "+46 31 400"; },
         {"+46 31 100", "+46 31 200", "+46 31 300", "+46 31 400"}, mails, "Storgatan 1\nBox 12", true},
        {"change one", [](Fields& f) { control(f, "mail", 0) = "uno@example.org"; }, phones,
         {"two@example.org", "uno@example.org"}, "Storgatan 1\nBox 12", true},
        {"change a line of the street", [](Fields& f) { control(f, "street", 0) = "Storgatan 2\r\nBox 12"; },
         phones, mails, "Storgatan 2\nBox 12", true},
        {"all unchanged", [](Fields&) {}, phones, mails, "Storgatan 1\nBox 12", false},
    };
    // Adds up over the cases, because they share one work folder and so one file of runs. It ends
    // at 4 for the five cases.
    std::size_t runs = 0;
    for (const auto& c : cases) {
        // A new entry for each case, so that one edit does not change the starting point of the
        // next.
        const std::string cn = uniqueName("Value Edit");
        const ScratchEntry entry = person(cn);
        // Checks the starting values first; otherwise a wrong entry could look like a wrong edit.
        ASSERT_EQ(sorted(directory().values(entry.dn(), "telephoneNumber")), phones) << c.what;
        Fields fields = shownForm(cn);
        c.edit(fields);
        const CgiResult posted = postForm(fields, config());
        // A post without changes is redirected too; the difference shows in the result page and in
        // the trigger count.
        EXPECT_EQ(statusOf(posted), "303") << c.what << posted.out;
        EXPECT_EQ(sorted(directory().values(entry.dn(), "telephoneNumber")), c.phones) << c.what;
        EXPECT_EQ(sorted(directory().values(entry.dn(), "mail")), c.mails) << c.what;
        EXPECT_EQ(directory().values(entry.dn(), "street"), std::vector<std::string>{c.street}) << c.what;
        // No case edits the mobile number, so it must come through each update as it was.
        EXPECT_EQ(directory().values(entry.dn(), "mobile"), std::vector<std::string>{"+46 70 111"}) << c.what;
        EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{"tab\there"}) << c.what;
        // Hidden from the form's reading identity, so never sent.
        EXPECT_EQ(directory().values(entry.dn(), "employeeNumber"), std::vector<std::string>{"E-17"}) << c.what;
        runs += c.changed ? 1 : 0;
        EXPECT_EQ(triggerRuns(), runs) << c.what;
        if (!c.changed) {
            // Takes the query of the redirect, from "changeresult=" to the end of its line, and
            // follows it as a browser would.
            const std::string location = posted.headers().substr(posted.headers().find("changeresult="));
            const CgiResult result = get(location.substr(0, location.find('\n')), config());
            EXPECT_IN_ORDER(result.body(), {"<h1>No changes were made</h1>"}) << c.what;
        }
    }
}

TEST_F(ValueEdits, AnEditMeanwhileSurvivesOrStopsTheChange)
{
    const std::string cn = uniqueName("Concurrent Edit");
    const ScratchEntry entry = person(cn);
    // Read before the change below, so this form knows nothing of +46 31 999. The order matters: a
    // form opened later would show that number too.
    Fields fields = shownForm(cn);
    // Stands in for another user, writing to the directory directly and not through the program.
    ASSERT_TRUE(directory().modify("dn: " + entry.dn() + "\nchangetype: modify\nadd: telephoneNumber\n"
                                   "telephoneNumber: +46 31 999\n"));
    // Edits a copy, because the untouched form is needed again for the second, outdated post.
    Fields edited = fields;
    control(edited, "telephoneNumber", 0) = "+46 31 101";
    EXPECT_EQ(statusOf(postForm(edited, config())), "303");
    // The post removes 100 and adds 101. Writing back the whole list from the form would have lost
    // 999.
    EXPECT_EQ(sorted(directory().values(entry.dn(), "telephoneNumber")),
              (std::vector<std::string>{"+46 31 101", "+46 31 200", "+46 31 300", "+46 31 999"}));

    // The form still shows +46 31 100, which is gone now: nothing of the
    // second change is made.
    Fields stale = fields;
    control(stale, "telephoneNumber", 0) = "+46 31 102";
    control(stale, "mail", 1).clear();
    const CgiResult conflict = postForm(stale, config());
    EXPECT_EQ(statusOf(conflict), "409");
    EXPECT_IN_ORDER(conflict.body(),
                    {"<h1>The entry has changed</h1>", "changed since the form was opened",
                     "?createupdateform=" + formEncode(cn) + "&amp;quorlexdomain=test\">Open the form again</a>"});
    EXPECT_EQ(sorted(directory().values(entry.dn(), "telephoneNumber")),
              (std::vector<std::string>{"+46 31 101", "+46 31 200", "+46 31 300", "+46 31 999"}));
    EXPECT_EQ(sorted(directory().values(entry.dn(), "mail")),
              (std::vector<std::string>{"one@example.org", "two@example.org"}));
    // The first post ran the trigger; the one refused with 409 did not.
    EXPECT_EQ(triggerRuns(), 1u);
}

TEST(SignIn, ByUserNameWithOneAnswerForEveryWrongName)
{
    const WorkDir work;
    Config config;
    // The name typed by the user takes the place of both %s in the filter, so either the uid or
    // the mail address finds the entry.
    config.setting("PageType:Html5")
        .setting("ChangeRecordDirectory:" + work.file("records"))
        .setting("UpdateDnInput:T")
        .setting("UpdatePassword:T")
        .setting("UpdateDefaultDisplayDn:T")
        .setting("LoginFilter:(|(uid=%s)(mail=%s))");
    const std::string uid = uniqueName("liv").substr(0, 12);
    // Begins with uid, but the filter asks for equal values, so signing in as uid does not find
    // the twins.
    const std::string twin = uid + "twin";
    const std::string cn = uniqueName("Liv Sign");
    // The description serves as a counter that starts at "0"; the posts below raise it by one each
    // time they succeed.
    const ScratchEntry liv = ScratchEntry::person(
        cn, {{"uid", uid}, {"mail", uid + "@example.org"}, {"userPassword", "livpw"}, {"description", "0"}});
    // Both twins have the same uid and the same password. The password would fit whichever entry
    // was picked, so the refusal must come from the name being ambiguous.
    const ScratchEntry first = ScratchEntry::person(uniqueName("Twin One"), {{"uid", twin}, {"userPassword", "twinpw"}});
    const ScratchEntry second = ScratchEntry::person(uniqueName("Twin Two"), {{"uid", twin}, {"userPassword", "twinpw"}});

    // The full name is needed because the variable being declared is already in scope here and
    // hides the function form.
    const CgiResult form = get(quorlex::test::form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config.text());
    EXPECT_IN_ORDER(form.body(), {"<label for=\"updatebinddn\">User name</label><input type=\"text\" id=\"updatebinddn\" "
                                  "name=\"updatebinddn\" autocomplete=\"username\" value=\"\" required>",
                                  "<label for=\"updatepassword\">Password</label><input type=\"password\" "
                                  "id=\"updatepassword\" name=\"updatepassword\" autocomplete=\"current-password\" "
                                  "required>"});

    int changes = 0;
    // Captures changes by reference, so each call posts against the current state: with changes at
    // 0 it says that "0" was shown and asks for "1". If the two went out of step, the post would
    // be based on a value that is no longer there.
    auto post = [&](const std::string& name, const std::string& password) {
        const std::string shown = std::to_string(changes);
        return postForm({{"quorlexdomain", "test"}, {"entrydn", liv.dn()}, {"ldapcn", cn},
                         {"description", std::to_string(changes + 1)}, {"shown_description", shown},
                         {"updatebinddn", name}, {"updatepassword", password}},
                        config.text());
    };
    // The user signs in as the entry that is being changed, first by uid and then by mail address.
    for (const std::string& name : {uid, uid + "@example.org"}) {
        EXPECT_EQ(statusOf(post(name, "livpw")), "303") << name;
        // Counted before the directory is read, so the expected value is the one just posted.
        ++changes;
        EXPECT_EQ(Directory::fixture().values(liv.dn(), "description"),
                  std::vector<std::string>{std::to_string(changes)}) << name;
    }
    // An unknown name, an ambiguous one and a wrong password must look alike from outside, so that
    // the answer does not tell which names exist. The last case has '*', which in an LDAP filter
    // stands for any text.
    const struct {
        const char* what;
        std::string name;
        const char* password;
    } wrong[] = {
        {"unknown", "nobody-" + uid, "livpw"},
        {"ambiguous", twin, "twinpw"},
        {"wrong password", uid, "wrong"},
        {"a wildcard is no wildcard", uid.substr(0, 5) + "*", "livpw"},
    };
    std::string firstBody;
    for (const auto& c : wrong) {
        const CgiResult result = post(c.name, c.password);
        EXPECT_EQ(statusOf(result), "403") << c.what;
        EXPECT_IN_ORDER(result.body(), {"<h1>User name or password is wrong</h1>"}) << c.what;
        // The form comes back with the name typed; apart from it, one answer.
        std::string body = result.body();
        const std::string typed = "value=\"" + c.name + "\"";
        // Must hold before the replacement below, which needs the position of the typed name.
        ASSERT_NE(body.find(typed), std::string::npos) << c.what;
        // Blanks the typed name, the part that may differ. The other fields are the same in all
        // four posts, as changes stays at 2.
        body.replace(body.find(typed), typed.size(), "value=\"\"");
        // The first answer becomes the model that the later ones are compared with.
        if (firstBody.empty()) {
            firstBody = body;
        }
        EXPECT_EQ(body, firstBody) << c.what;
    }
    // The two good sign-ins brought the counter to 2 and the four refused ones left it there.
    EXPECT_EQ(Directory::fixture().values(liv.dn(), "description"), std::vector<std::string>{"2"});
}

} // namespace
} // namespace quorlex::test
