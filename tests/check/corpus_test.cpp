// quorlex-check and quorlex.cgi read the same files alike: each file of the
// corpus goes through the checker and through a search of the program
// against the test directory, and the checker reports an error exactly
// for the files with which the search fails.

#include <pwd.h>
#include <cstdlib>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "TemporaryFile.h"

namespace quorlex::test {
namespace {

// Only the first occurrence of `from` is replaced. When `from` is absent, the test records a
// failure but goes on with the text unchanged, so the entry built from it then runs with an
// unedited configuration; the message prints the string that was not found.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Puts a carriage return before each newline without looking at what precedes it: "a\nb" becomes
// "a\r\nb", and text that already has "\r\n" would end up with "\r\r\n".
std::string withCrlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

// One row of the table. `name` is a pointer the struct does not own, so it has to refer to
// something lasting such as a string literal; it serves to identify the row in failure messages.
struct CorpusFile {
    const char* name;
    std::string text;
    bool fails;  // the search fails, and the checker reports an error
};

// The table is built at run time because the directory's port goes into many of the texts. A row
// usually departs from the clean configuration in one point, so that a wrong result can be traced
// to that point.
std::vector<CorpusFile> corpus()
{
    const std::string port = std::to_string(Directory::fixture().port());
    const std::string clean = Config().text();
    // Starts from a new Config on each call, so a setting made for one row cannot carry over into
    // another. The line is passed without a newline, unlike the text given to `after`, which
    // brings its own.
    const auto with = [](const std::string& line) { return Config().setting(line).text(); };
    const auto after = [](const std::string& text) { return Config().append(text).text(); };
    // Also the search string for the row with port 0, so it must match the line in the clean text
    // exactly. With port 3890 it is "LdapPort:3890\n"; the newline makes the match cover the whole
    // line.
    const std::string portLine = "LdapPort:" + port + "\n";
    const std::string uri = "ldap://127.0.0.1:" + port + "/";
    // In the byte order mark rows the hex escape takes in every hex digit that follows, so text
    // continuing the same literal must not begin with 0-9 or a-f; "#" ends the escape.
    return {
        // What makes the program fail.
        {"filter with an open parenthesis", with("AddFilter:(objectClass=person"), true},
        {"filter with a stray closing parenthesis", with("AddFilter:objectClass=person)"), true},
        {"filter prefix left open", with("FilterPrefix:(|(sn=a)"), true},
        {"filter suffix with a bad operator", with("FilterSuffix:objectClass~person"), true},
        {"domain with a leading blank", replaced(clean, "START:test", "START: test"), true},
        {"domain with a trailing blank", replaced(clean, "START:test", "START:test "), true},
        {"port above the range", with("LdapPort:99999"), true},
        {"port just above the range", with("LdapPort:65536"), true},
        {"negative port", with("LdapPort:-1"), true},
        {"URI of another scheme", with("LdapUri:http://127.0.0.1:" + port + "/"), true},
        {"URI without a scheme", with("LdapUri:127.0.0.1:" + port), true},
        {"missing CA file", with("LdapTLSCACertFile:/nonexistent/ca.pem"), true},
        {"search base that is no DN", with("SearchBase:People"), true},
        {"search base with an empty RDN", with("SearchBase:ou=People,,dc=example,dc=org"), true},
        {"empty search base", with("SearchBase:"), true},
        {"wrong program name", replaced(clean, "program:quorlex", "program:quorlex2"), true},
        {"wrong file version", replaced(clean, "version:1.10", "version:1.9"), true},
        {"DOS line ends", withCrlf(clean), true},
        {"unknown page type", with("PageType:HTMLExtra"), true},
        {"unknown vCard version", with("VcardVersion:5.0"), true},
        {"section without a field", Config().clearFields().text(), true},
        {"byte order mark before START",
         "\xef\xbb\xbf" + replaced(replaced(clean, "program:quorlex\n", ""), "version:1.10\n", ""), true},
        // What the program ignores or reads its own way: it serves.
        {"clean", clean, false},
        {"unknown directive", with("LdapServre:127.0.0.1"), false},
        {"directive in the wrong letter case", with("ldapport:1"), false},
        {"line without a colon", with("this is not a directive"), false},
        {"directive without a value", with("SearchBase"), false},
        {"indented comment", with("  # the directory of this machine"), false},
        {"indented comment with a colon", with("\t# see: quorlex.conf(5)"), false},
        {"field with a value missing", after("field:mail:F:T:Mail:mail2:T:T:T:40:0:EMAIL\n"), false},
        {"field with a value too many", after("field:mail:F:T:Mail:mail2:T:T:T:40:0:EMAIL:F:x\n"), false},
        {"field without an attribute", after("field::F:T:Mail:mail2:T:T:T:40:0::F\n"), false},
        {"record with a value missing", with("UrlAttribute:labeledURI:T:"), false},
        {"URL in a one-value directive", with("UrlReturnLink:http://www.example.org/"), false},
        {"port with a letter after it", with("LdapPort:" + port + "x"), false},
        {"port with a blank before it", with("LdapPort: " + port), false},
        {"flag written Yes", with("DisplayVcard:Yes"), false},
        {"flag in lower case", after("field:mail:F:T:Mail:mail2:t:T:T:40:0:EMAIL:F\n"), false},
        {"timeout that is no number", with("LdapTimeout:soon"), false},
        {"duplicate section", after("START:test\nOrgName:Example\n"), false},
        {"START without a colon",
         after("START\nLdapServer:127.0.0.1\n" + portLine + "SearchBase:o=x\nfield:cn:T:T:Name:name:T:T:F:30:0:FN:F\n"),
         false},
        {"directive before the first START", replaced(clean, "START:test", "OrgName:Example\nSTART:test"), false},
        {"byte order mark before the program line", "\xef\xbb\xbf" + clean, false},
        {"byte order mark before a comment", "\xef\xbb\xbf# the directory\n" + clean, false},
        {"plain filter", with("AddFilter:objectClass=person"), false},
        {"filter prefix and suffix", Config().setting("FilterPrefix:objectClass=*").setting("FilterSuffix:sn=*").text(), false},
        {"search base with blanks", with("SearchBase:ou=People, dc=example, dc=org"), false},
        {"URI", with("LdapUri:" + uri), false},
        {"two URIs", with("LdapUri:" + uri + " " + uri), false},
        {"map attribute no field shows", with("DisplayMapURL:T:F:maps.example.org/:Map::roomNumber:::"), false},
        {"port 0 for the default", replaced(clean, portLine, "LdapPort:0\nLdapUri:" + uri + "\n"), false},
    };
}

// Looks up the effective user, and falls back to "root" when that user id has no passwd entry, as
// can happen in a container. The name is copied into the returned string because getpwuid may
// reuse its storage.
std::string currentUser()
{
    const passwd* self = getpwuid(geteuid());
    return self != nullptr ? self->pw_name : "root";
}

// Both programs get the same path, and each result is compared with `fails` on its own, so a
// failure message tells which of the two departs from the table. The checks in the loop are not
// fatal: one bad row does not hide those after it.
TEST(Corpus, TheCheckerReportsAnErrorExactlyWhereTheProgramFails)
{
    // QUORLEX_CHECK names the checker to run. The null test comes first because a std::string must
    // not be built from a null pointer.
    const std::string checker = std::getenv("QUORLEX_CHECK") != nullptr ? std::getenv("QUORLEX_CHECK") : "quorlex-check";
    const std::vector<CorpusFile> files = corpus();
    // Stops the test if the table has shrunk badly, since a loop over few or no rows would pass
    // without proving much.
    ASSERT_GE(files.size(), 40u);
    for (const CorpusFile& c : files) {
        // Declared inside the loop so that each row has its own file object, which lives until
        // both runs are over.
        TemporaryFile file(c.text, "quorlex-corpus");
        ProcessCommand command;
        command.argv = {checker, "--user", currentUser(), file.path()};
        command.timeLimit = std::chrono::milliseconds(30000);
        const ProcessResult checked = runProcess(command);
        CgiRequest request;
        // The domain has to be the one in the configuration's "START:test" line, which is why the
        // rows that add a blank to that name count as failing.
        request.query = form({{"quorlexdomain", "test"}, {"selectoption", "surname"}, {"searchfor", "Smith"}});
        request.configPath = file.path();
        const CgiResult served = runCgi(request);
        // Whatever the file, the program answers and exits cleanly (in the
        // sanitizer build: without a leak).
        EXPECT_TRUE(served.exitedWith(0)) << c.name << ": " << served;
        // Success is read from the page, not from the exit status, which is expected to be 0 for
        // failing rows too. The colon and the tag enclose the number, so 13 or 30 matches would
        // not pass for 3; a change in the directory's Smith entries must be followed here.
        const bool searched = served.body().find("Number of matches:3<br />") != std::string::npos;
        EXPECT_EQ(searched, !c.fails) << c.name << ": the program's response\n" << served.out << served.err;
        // The status must be exactly 1 for a failing row, so a checker that ends with another
        // nonzero code does not pass as having reported an error.
        EXPECT_EQ(checked.exitStatus, c.fails ? 1 : 0) << c.name << ": the checker's findings\n" << checked.out;
    }
}

} // namespace
} // namespace quorlex::test
