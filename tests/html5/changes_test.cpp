// The changes of the Html5 page type against the test directory: each one
// answers with a redirect to its result page, which shows what changed as
// often as it is loaded and changes nothing itself; refusals answer at once
// with their status and change nothing.

#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// Each test posts a change as one CGI run, reads the token from the redirect, loads the result
// page in further runs and then checks the test directory itself. The fixture's work directory
// carries the state between those runs: change records, trigger data and the log of trigger runs.
// A test may therefore build its configuration afresh for each request, as each copy names the
// same paths. The order is fixed: a result page can be asked for only once a post has yielded its
// token, and the modify form is loaded before it is posted.
const Directory& directory() { return Directory::fixture(); }

// The token of the result page a change redirects to; empty when it did not.
std::string resultToken(const CgiResult& result)
{
    const std::string prefix = "\nLocation: /cgi-bin/quorlex.cgi?changeresult=";
    // The added line breaks let the prefix match a Location that is the first header and let the
    // comparison below end on one that is the last.
    const std::string headers = "\n" + result.headers() + "\n";
    const std::size_t at = headers.find(prefix);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::string token = headers.substr(at + prefix.size(), 32);
    // The digit check has to come first. The text always ends in a line break, so a value cut
    // short has a character that is no hex digit among its 32, and the comparison, whose start
    // could then lie past the end of the string, is not reached. The 20 characters compared are
    // the domain parameter with its line break, so a redirect with anything after the domain gives
    // no token either.
    if (token.find_first_not_of("0123456789abcdef") != std::string::npos ||
        headers.compare(at + prefix.size() + 32, 20, "&quorlexdomain=test\n") != 0) {
        return std::string();
    }
    return token;
}

// The domain is fixed to test, so a request for another domain's result page has to be written out
// with get().
CgiResult resultPage(const std::string& token, const std::string& config)
{
    return get("changeresult=" + token + "&quorlexdomain=test", config);
}

class Html5Changes : public ::testing::Test {
protected:
    // Builds a new Config on each call, so a test can add settings to its copy without touching
    // later ones. The paths stay the same within a test. Each call also writes the trigger script
    // again, but not the log of its runs, so the count goes on.
    Config config() const
    {
        Config config;
        config.setting("PageType:Html5")
            .setting("DeleteEntry:T")
            .setting("ChangeRecordDirectory:" + work.file("records"))
            .setting("UpdateModifyTrigger:T")
            .setting("UpdateModifyTriggerData:" + work.file("data.csv"))
            .setting("UpdateModifyTriggerScript:" + countingScript());
        // The add form takes given, stored as givenName, and surname, stored as sn; the T makes
        // surname mandatory. The cn is put together from both in this order and names the entry:
        // given Ada and surname X make cn=Ada X. Tests that add entries work out the DN by this
        // rule.
        for (const char* line : {"AddAttribute:given:givenName:F", "AddAttribute:surname:sn:T",
                                 "ObjectClass:top", "ObjectClass:person", "ObjectClass:organizationalPerson",
                                 "ObjectClass:inetOrgPerson", "DefineAddCn:givenName", "DefineAddCn:sn",
                                 "DefineAddDn:cn"}) {
            config.setting(line);
        }
        return config;
    }

    // A trigger script that notes every run.
    std::string countingScript() const
    {
        const std::string script = work.file("count.sh");
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete before it is made executable. Appending with >> gives one line for each run.
        std::ofstream(script) << "#!/bin/sh\necho run >> '" << work.file("runs") << "'\n";
        chmod(script.c_str(), 0755);
        return script;
    }

    // The log comes into being with the first run of the script; a test without a run expects 0
    // here.
    std::size_t triggerRuns() const { return occurrences(contents(work.file("runs")), "run\n"); }

    // The modify form's inputs for the entry, with the description changed.
    Fields modifyPost(const std::string& cn, const std::string& description, const std::string& password)
    {
        // The inputs come from the form as served, so all the fields other than the description
        // and the password are posted back as they were. The form is always loaded with the
        // fixture's own settings, even when a test posts it under others.
        const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
        // Expectations rather than assertions, since a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_EQ(statusOf(page), "200");
        EXPECT_IN_ORDER(page.headers(), {"Cache-Control: no-store"});
        Fields fields = formInputs(page.body());
        for (auto& [name, value] : fields) {
            if (name == "description") {
                value = description;
            } else if (name == "updatepassword") {
                value = password;
            }
        }
        return fields;
    }

    // GoogleTest makes a new fixture object for each test, so records and trigger runs of one test
    // are not seen by another.
    WorkDir work;
};

TEST_F(Html5Changes, AnUpdateRedirectsToAResultPageThatReloadsWithoutChanging)
{
    const std::string cn = uniqueName("Html5 Update");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"description", "Old"}, {"mail", "keep@example.org"}});
    const CgiResult posted = postForm(modifyPost(cn, "New <b>&", "adminpw"), config());
    EXPECT_EQ(posted.exitStatus, 0);
    EXPECT_EQ(statusOf(posted), "303");
    const std::string token = resultToken(posted);
    // The pages below need the token, so the test stops here without one.
    ASSERT_FALSE(token.empty()) << posted.out;
    // The directory holds the value as typed; only the result page escapes it, as &lt;b&gt;&amp;.
    EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{"New <b>&"});
    EXPECT_EQ(directory().values(entry.dn(), "mail"), std::vector<std::string>{"keep@example.org"});
    EXPECT_EQ(triggerRuns(), 1u);

    const CgiResult first = resultPage(token, config());
    const CgiResult again = resultPage(token, config());
    EXPECT_EQ(statusOf(first), "200");
    // Two loads must agree byte for byte, so the page may hold nothing that differs from run to
    // run, such as the time of loading.
    EXPECT_EQ(first.out, again.out);
    EXPECT_IN_ORDER(first.body(), {"<h1>Entry updated</h1>", "<div class=\"message success\" role=\"status\">",
                                   "<p><strong>" + cn + "</strong> was changed.</p>",
                                   "<p>The change was passed on to the update script.</p>",
                                   "<tr><th scope=\"row\">Description</th><td data-label=\"New value\">"
                                   "New &lt;b&gt;&amp;</td></tr>",
                                   "Back to the entry"});
    // The mail address was posted too, with its old value, and must not be listed among the
    // changes.
    EXPECT_TRUE(lacks(first.body(), "E-mail</th>"));
    EXPECT_EQ(triggerRuns(), 1u);
    EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{"New <b>&"});

    // The same form posted unchanged changes nothing and says so.
    const CgiResult unchanged = postForm(modifyPost(cn, "New <b>&", "adminpw"), config());
    const CgiResult page = resultPage(resultToken(unchanged), config());
    EXPECT_IN_ORDER(page.body(), {"<h1>No changes were made</h1>", "Nothing was changed"});
    EXPECT_EQ(triggerRuns(), 1u);
}

TEST_F(Html5Changes, RefusalsAnswerAtOnceAndChangeNothing)
{
    const std::string cn = uniqueName("Html5 Refused");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"description", "Old"}});
    Config unreachable = config();
    unreachable.setting("LdapPort:" + std::to_string(closedPort()));
    Config switchedOff = config();
    // DeleteEntry:F has to prevail over the DeleteEntry:T that config() set before.
    switchedOff.setting("UpdateModify:F").setting("DeleteEntry:F");
    // All three posts are made up front from the working configuration; the cases then send them
    // under the configuration each one names.
    const Fields wrongPassword = modifyPost(cn, "Changed", "wrong");
    const Fields noPassword = modifyPost(cn, "Changed", "");
    const Fields right = modifyPost(cn, "Changed", "adminpw");
    const Fields missingEntry = {{"quorlexdomain", "test"}, {"delentry", "cn=Nobody Here,ou=People,dc=example,dc=org"},
                                 {"deletepassword", "adminpw"}};
    // Each case breaks one thing, so its status has one cause. The same missing entry gives 404
    // with deletion on and 403 with it off: the switch counts before the entry does. The addition
    // without a password does have its mandatory surname, and the one without a surname has the
    // right password. The last case relies on John Smith being in the test directory.
    const struct {
        const char* what;
        Fields fields;
        std::string config;
        const char* status;
        const char* heading;
    } cases[] = {
        {"wrong password", wrongPassword, config(), "403", "Wrong password"},
        {"no password", noPassword, config(), "400", "Password required"},
        {"unreachable", right, unreachable, "502", "The directory cannot be reached"},
        {"switched off", right, switchedOff, "403", "Changes are switched off"},
        {"deletion of a missing entry", missingEntry, config(), "404", "No such entry"},
        {"deletion switched off", missingEntry, switchedOff, "403", "Deletion is switched off"},
        {"deletion without password",
         {{"quorlexdomain", "test"}, {"delentry", entry.dn()}, {"deletepassword", ""}}, config(), "400",
         "Password required"},
        {"addition without password", {{"quorlexdomain", "test"}, {"adddn", "x"}, {"surname", "X"}}, config(), "400",
         "Password required"},
        {"addition without a mandatory value",
         {{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"}, {"given", "Only"}}, config(), "400",
         "Missing data"},
        {"addition of an entry that exists", {{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"},
         {"given", "John"}, {"surname", "Smith"}}, config(), "400", "The entry exists already"},
    };
    for (const auto& c : cases) {
        const CgiResult result = postForm(c.fields, c.config);
        EXPECT_EQ(result.exitStatus, 0) << c.what;
        EXPECT_EQ(statusOf(result), c.status) << c.what;
        EXPECT_IN_ORDER(result.body(), {std::string("<h1>") + c.heading + "</h1>",
                                        "<div class=\"message failure\" role=\"alert\">"})
            << c.what;
        // A refusal is itself the answer to the post, with no result page to lead to.
        EXPECT_TRUE(lacks(result.headers(), "Location:")) << c.what;
    }
    EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{"Old"});
    EXPECT_EQ(triggerRuns(), 0u);
}

// A value the directory refuses by its syntax: the page names the field and
// what it takes, the form comes back with what was typed and the message
// beside the field; a missing value of the add form likewise.
TEST_F(Html5Changes, RefusedValuesBringTheFormBackWithTheMessageBesideTheField)
{
    const std::string cn = uniqueName("Html5 Typed");
    // The extra object class goes with the c attribute, whose value SE the first case tries to
    // replace.
    const ScratchEntry entry = ScratchEntry::person(cn, {{"objectClass", "quorlexAddressCountry"}, {"description", "Old"}, {"c", "SE"}});
    const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
    EXPECT_IN_ORDER(page.body(), {"<title>Modify " + cn + " \u2013 "});
    // Makes a post from the form loaded above with one value replaced. An input is changed only if
    // it has the name and also the expected present value, SE for c and empty for others:
    // typed("c", "Sweden") turns c=SE into c=Sweden, while typed("mail", ...) fills the empty mail
    // input. Other inputs of the same name stay as served.
    auto typed = [&](const std::string& attribute, const std::string& value) {
        Fields fields = formInputs(page.body());
        for (auto& [name, field] : fields) {
            if (name == attribute && field == (attribute == "c" ? "SE" : "")) {
                field = value;
            } else if (name == "description") {
                // A good value sent along with the bad one. It must come back in the form,
                // escaped, and must not be stored.
                field = "Typed <too>";
            } else if (name == "updatepassword") {
                field = "adminpw";
            }
        }
        return fields;
    };
    const std::string surname = uniqueName("Html5Typed");
    // No case should create this entry; the cleanup is for a run in which the addition went
    // through after all.
    RemoveAfter cleanup("cn=Ada " + surname + "," + Directory::peopleBase);
    Config withCountry = config();
    withCountry.setting("AddAttribute:country:c:F").setting("ObjectClass:quorlexAddressCountry");
    // The pieces of each page are listed in the order in which they must appear. Ids such as
    // field-9 and field-3 are written out, so a change in how the modify form numbers its fields
    // has to be followed here.
    const struct {
        const char* what;
        Fields fields;
        std::string config;
        std::vector<std::string> page;
    } cases[] = {
        {"a country that is no code", typed("c", "Sweden"), config(),
         {"<h1>A value was not accepted</h1>",
          "<p>Country: the directory expects a two-letter country code such as SE. Nothing was changed.</p>",
          "<label for=\"field-9\">Country</label>",
          "name=\"c\" autocomplete=\"country-name\" aria-describedby=\"field-9-note\" aria-invalid=\"true\" "
          "value=\"Sweden\">",
          "<p class=\"field-note\" id=\"field-9-note\">Country: the directory expects a two-letter country code "
          "such as SE.</p>",
          "name=\"description\" value=\"Typed &lt;too&gt;\">"}},
        {"a mail address beyond ASCII", typed("mail", "olivia@exämple.org"), config(),
         {"<p>E-mail: the directory expects plain ASCII text: letters without accents, digits and punctuation. "
          "Nothing was changed.</p>",
          "aria-describedby=\"field-3-note\" aria-invalid=\"true\" value=\"olivia@exämple.org\">"}},
        {"an addition's country that is no code",
         {{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"}, {"given", "Ada"},
          {"surname", surname}, {"country", "Sweden"}},
         withCountry.text(),
         {"<h1>A value was not accepted</h1>", "<input type=\"hidden\" name=\"adddn\" value=\"x\">",
          "<label for=\"add-given\">Given name</label><input type=\"text\" id=\"add-given\" name=\"given\" "
          "autocomplete=\"given-name\" value=\"Ada\">",
          "<label for=\"add-surname\">Surname *</label>",
          "value=\"Sweden\" aria-describedby=\"add-country-note\" aria-invalid=\"true\">",
          "<p class=\"field-note\" id=\"add-country-note\">Country: the directory expects a two-letter country "
          "code such as SE.</p>",
          "id=\"addpassword\""}},
        {"an addition without its surname",
         {{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"}, {"given", "Only"}}, config(),
         {"<p>A value for Surname is required; nothing was added.</p>", "value=\"Only\">",
          "name=\"surname\" autocomplete=\"family-name\" value=\"\" required aria-describedby=\"add-surname-note\" "
          "aria-invalid=\"true\">",
          "<p class=\"field-note\" id=\"add-surname-note\">A value for Surname is required.</p>"}},
    };
    for (const auto& c : cases) {
        const CgiResult result = postForm(c.fields, c.config);
        EXPECT_EQ(statusOf(result), "400") << c.what;
        EXPECT_IN_ORDER(result.body(), c.page) << c.what;
        // What was typed comes back, except the password, which each of these posts contains.
        EXPECT_TRUE(lacks(result.body(), "adminpw")) << c.what;
    }
    // The description was acceptable by itself, so its old value shows that a modify with one
    // refused value stores none of the others.
    EXPECT_EQ(directory().values(entry.dn(), "c"), std::vector<std::string>{"SE"});
    EXPECT_EQ(directory().values(entry.dn(), "description"), std::vector<std::string>{"Old"});
    EXPECT_FALSE(directory().exists("cn=Ada " + surname + "," + Directory::peopleBase));
}

TEST_F(Html5Changes, AdditionAndDeletionLeadToTheirResultPages)
{
    const std::string surname = uniqueName("Html5Added");
    const std::string cn = "Ada " + surname;
    // Set up before the post, so that it also applies when an assertion below ends the test early.
    RemoveAfter cleanup("cn=" + cn + "," + Directory::peopleBase);
    const CgiResult added = postForm({{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"},
                                      {"given", "Ada"}, {"surname", surname}},
                                     config());
    EXPECT_EQ(statusOf(added), "303");
    const std::string addToken = resultToken(added);
    ASSERT_FALSE(addToken.empty()) << added.out;
    const std::string dn = "cn=" + cn + "," + Directory::peopleBase;
    // The deletion below needs the entry, so the test goes no further without it.
    ASSERT_TRUE(directory().exists(dn));
    EXPECT_IN_ORDER(resultPage(addToken, config()).body(),
                    {"<title>" + cn + " added \u2013 ", "<h1>Entry added</h1>",
                     "<strong>" + cn + "</strong> was added.", "<h2>" + surname + "</h2>", "<dl class=\"entry\">",
                     "<dt>Surname</dt><dd>" + surname + "</dd>", "<dt>Given name</dt><dd>Ada</dd>", "</dl>"});

    const CgiResult deleted =
        postForm({{"quorlexdomain", "test"}, {"delentry", dn}, {"deletepassword", "adminpw"}}, config());
    EXPECT_EQ(statusOf(deleted), "303");
    const std::string deleteToken = resultToken(deleted);
    ASSERT_FALSE(deleteToken.empty()) << deleted.out;
    EXPECT_FALSE(directory().exists(dn));
    // The entry is gone by now, so its name on the page cannot come from the directory. With no
    // entry left, the page offers no link back to one.
    for (int reload = 0; reload < 2; ++reload) {
        const CgiResult page = resultPage(deleteToken, config());
        EXPECT_EQ(statusOf(page), "200");
        EXPECT_IN_ORDER(page.body(), {"<h1>Entry deleted</h1>", "<strong>" + cn + "</strong> was deleted."});
        EXPECT_TRUE(lacks(page.body(), "Back to the entry"));
    }
}

TEST_F(Html5Changes, ResultPagesOnlyForTokensOfTheDomain)
{
    const std::string cn = uniqueName("Html5 Token");
    const ScratchEntry entry = ScratchEntry::person(cn);
    // A deletion serves here just as a short way to a valid token.
    const std::string token =
        resultToken(postForm({{"quorlexdomain", "test"}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}},
                             config()));
    ASSERT_FALSE(token.empty());
    Config otherDomain = config();
    // The second domain shares the record folder, so the 404 below comes from the domain that was
    // asked for and not from a record that cannot be found.
    otherDomain.append("START:other\nPageType:Html5\nChangeRecordDirectory:" + work.file("records") + "\n");
    const CgiResult foreign = get("changeresult=" + token + "&quorlexdomain=other", otherDomain);
    EXPECT_EQ(statusOf(foreign), "404");
    EXPECT_IN_ORDER(foreign.body(), {"<h1>This result is no longer kept</h1>"});
    // A token of the right form that no change was given is 404, not found; one that is not 32 hex
    // digits is 400, a bad request.
    EXPECT_EQ(statusOf(resultPage("0123456789abcdef0123456789abcdef", config())), "404");
    EXPECT_EQ(statusOf(resultPage("../records", config())), "400");
}

// The redirect leads to the program's own path: neither SERVER_NAME nor the
// Host header chooses its host (a line break there reaches no header
// line); only a WebServer of the configuration does.
TEST_F(Html5Changes, TheRedirectStaysOnThisSite)
{
    struct RedirectCase {
        const char* name;
        std::vector<std::string> settings;
        std::string location;
    };
    // With port 443 the configured server gives an https address without a port number; without a
    // WebServer the location is a bare path.
    const RedirectCase cases[] = {
        {"the web server's names", {}, "\nLocation: /cgi-bin/quorlex.cgi?changeresult="},
        {"WebServer in the configuration", {"WebServer:www.example.org", "WebServerPort:443"},
         "\nLocation: https://www.example.org/cgi-bin/quorlex.cgi?changeresult="},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes its entry, so each needs one of its own.
        const std::string cn = uniqueName("Html5 Header");
        const ScratchEntry entry = ScratchEntry::person(cn);
        Config settings = config();
        for (const std::string& line : c.settings) {
            settings.setting(line);
        }
        CgiRequest request;
        request.method = "POST";
        request.body = formBody({{"quorlexdomain", "test"}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}});
        request.config = settings.text();
        // If SERVER_NAME were copied into a header, its line break would start a Set-Cookie line
        // of its own. Both values contain evil, so one search of the headers covers them.
        request.environment = {{"SERVER_NAME", "evil.example/x?\r\nSet-Cookie: taken=1"}, {"HTTP_HOST", "evil.example"}};
        const CgiResult result = runCgi(request);
        EXPECT_EQ(statusOf(result), "303");
        // The expected text starts with a line break and the headers are searched as they are, so
        // Location must not be the first header.
        EXPECT_IN_ORDER(result.headers(), {c.location});
        EXPECT_TRUE(lacks(result.headers(), "evil"));
        EXPECT_TRUE(lacks(result.headers(), "\nSet-Cookie"));
    }
}

} // namespace
} // namespace quorlex::test
