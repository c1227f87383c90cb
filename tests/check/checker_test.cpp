// quorlex-check run as an administrator runs it: the exact findings, in
// line order, and the exit status, for broken files, the sample and the
// configurations the other tests use; --domain and --connect.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Config.h"
#include "Directory.h"
#include "Process.h"

namespace quorlex::test {
namespace {

// Starts the real quorlex-check program on temporary files and compares its complete output and
// exit status. checkText writes the text to a TempFile and calls runChecker, which adds -q and the
// current user and hands over to runCheckerAsIs; that one starts the process and writes the file's
// random path as FILE. Tests of the closing line, of permissions or of the command line call
// runCheckerAsIs directly, because the added options would get in the way. Tests with --connect
// mostly use the shared directory fixture.
std::string checkerProgram()
{
    const char* named = std::getenv("QUORLEX_CHECK");
    return named != nullptr && *named != '\0' ? named : "quorlex-check";
}

// A file of its own for one run, mode 0600 unless changed.
class TempFile {
public:
    // Creates the file under a unique name and writes the text in binary mode, so carriage returns
    // and a byte order mark reach the checker exactly as a test wrote them.
    explicit TempFile(const std::string& text)
    {
        // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
        // X characters.
        char name[] = "/tmp/quorlex-check-XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        ::close(fd);
        path_ = name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the checker can open the file.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would delete the same file a second time, and perhaps while the first object still
    // needs it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct CheckRun {
    // Stays -1 unless a run fills it in, a value no expectation here accepts.
    int status = -1;
    std::string out;  // with the file's path written as FILE
    std::string err;
};

// The search goes on behind each replacement, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every place,
// and with a non-empty replacement the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Uses the effective user, who owns the files the tests create. If the user database has no entry
// for that number, "root" is the fallback.
std::string currentUser()
{
    const passwd* self = getpwuid(geteuid());
    return self != nullptr ? self->pw_name : "root";
}

// Passes the arguments unchanged and gives the program the named environment plus a fixed PATH, so
// a QUORLEX_CONF set in the tester's shell is not handed on. A caller that passes a path gets it
// back as FILE in the standard output; the error output keeps the real path.
CheckRun runCheckerAsIs(std::vector<std::string> arguments, const std::string& path,
                        std::vector<std::string> environment = {})
{
    ProcessCommand command;
    command.argv = {checkerProgram()};
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    environment.push_back("PATH=/usr/bin:/bin");
    command.environment = environment;
    command.timeLimit = std::chrono::milliseconds(60000);
    const ProcessResult result = runProcess(command);
    // An expectation that does not stop the test, because a function that returns a value cannot
    // use the ASSERT forms. A run that crashes or exceeds the 60 seconds is reported here with its
    // error output.
    EXPECT_FALSE(result.signaled || result.timedOut) << describeStatus(result) << "\n" << result.err;
    // The check for an empty path is needed, since replaceAll must not be given an empty text to
    // search for.
    return {result.exitStatus, path.empty() ? result.out : replaceAll(result.out, path, "FILE"), result.err};
}

// Findings only (-q), the files read as the test's own user reads them
// (they are the test's, mode 0600).
CheckRun runChecker(std::vector<std::string> arguments, const std::string& path,
                    std::vector<std::string> environment = {})
{
    // Inserted at the front, so the caller's options follow and a file name stays the last
    // argument.
    arguments.insert(arguments.begin(), {"-q", "--user", currentUser()});
    return runCheckerAsIs(arguments, path, environment);
}

CheckRun checkText(const std::string& text, std::vector<std::string> arguments = {})
{
    TempFile file(text);
    // The path goes last, after the options. The file lives until this function returns, which is
    // after the checker has ended.
    arguments.push_back(file.path());
    return runChecker(arguments, file.path());
}

// A clean section of seven lines: findings of a case's lines start at 8.
const std::string kClean = "program:quorlex\n"
                           "version:1.10\n"
                           "START:test\n"
                           "LdapServer:127.0.0.1\n"
                           "SearchBase:ou=People,dc=example,dc=org\n"
                           "field:cn:T:T:Name:name:T:T:F:30:0:FN:F\n"
                           "field:sn:F:T:Surname:surname:T:T:T:30:0:N:F\n";

TEST(Checker, ACleanFileGivesNoFindingAndStatusZero)
{
    const CheckRun run = checkText(kClean);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

struct BrokenCase {
    const char* name;
    std::string before;  // lines before the clean section
    std::string after;   // lines after it
    std::string findings;
    int status;
};

TEST(Checker, BrokenFilesGiveTheExactFindingByLine)
{
    // Values are counted behind the key and split at each colon: the field line that ends in EMAIL
    // has 11 where 12 are needed, and a URL splits into "http" and the rest, which makes 2. Field
    // positions count from 0, so kClean has cn at 0 and sn at 1; joining 2 attributes asks for
    // positions 1 to 2 and fails. The three DOS lines give a single finding that carries the
    // count.
    const BrokenCase cases[] = {
        {"misspelt directive", "", "Serchbase:ou=People\n",
         "FILE:8: warning: unknown directive \"Serchbase\", ignored; did you mean \"SearchBase\"?\n", 0},
        {"wrong letter case", "", "ldapport:389\n",
         "FILE:8: warning: unknown directive \"ldapport\", ignored; did you mean \"LdapPort\"?\n", 0},
        {"blank after the key", "", "LdapPort :389\n",
         "FILE:8: warning: unknown directive \"LdapPort \", ignored; did you mean \"LdapPort\"?\n", 0},
        {"nothing near", "", "Colour:red\n", "FILE:8: warning: unknown directive \"Colour\", ignored\n", 0},
        {"field with a value missing", "", "field:mail:F:T:E-mail:mail:T:T:T:40:0:EMAIL\n",
         "FILE:8: warning: \"field\" needs 12 values but the line has 11: quorlex.cgi ignores it\n", 0},
        {"field with a value too many", "", "field:mail:F:T:E-mail:mail:T:T:T:40:0:EMAIL:F:x\n",
         "FILE:8: warning: \"field\" takes 12 values but the line has 13 (a value cannot hold \":\"); the rest is "
         "ignored\n",
         0},
        {"record with a value missing", "", "UrlAttribute:labeledURI:T:\n",
         "FILE:8: warning: \"UrlAttribute\" needs 4 values but the line has 3: quorlex.cgi ignores it\n", 0},
        {"a URL in a scalar", "", "UrlReturnLink:http://www.example.org/\n",
         "FILE:8: warning: \"UrlReturnLink\" takes 1 value but the line has 2 (a value cannot hold \":\"); the rest "
         "is ignored\n",
         0},
        {"map line too long", "", "DisplayMapURL:F:F:p:Map:c:postalCode:st:l:street:x\n",
         "FILE:8: warning: \"DisplayMapURL\" takes at most 9 values but the line has 10 (a value cannot hold \":\"); "
         "the rest is ignored\n",
         0},
        {"Yes for T", "", "DisplayVcard:Yes\n", "FILE:8: warning: \"DisplayVcard\" is \"Yes\", read as F: a flag is T or F\n", 0},
        {"lower-case flag in a field", "", "field:mail:F:T:E-mail:mail:t:T:T:40:0:EMAIL:F\n",
         "FILE:8: warning: value 6 (result list) of \"field\" is \"t\", read as F: a flag is T or F\n", 0},
        {"empty flag", "", "DeleteEntry:\n", "FILE:8: warning: \"DeleteEntry\" is \"\", read as F: a flag is T or F\n", 0},
        {"number with a unit", "", "field:mail:F:T:E-mail:mail:T:T:T:40px:0:EMAIL:F\n",
         "FILE:8: warning: value 9 (input size) of \"field\" is \"40px\", not a decimal number: read as 40\n", 0},
        {"number with a blank", "", "LdapPort: 389\n", "FILE:8: warning: \"LdapPort\" is \" 389\", not a decimal number: read as 389\n",
         0},
        {"unknown page type", "", "PageType:HTMLExtra\n",
         "FILE:8: error: \"PageType\" is \"HTMLExtra\", none of HtmlExtra, HtmlMinimal, WmlMinimal or Html5; did you mean "
         "\"HtmlExtra\"?\n",
         1},
        {"directive without a value", "", "SearchBase\n",
         "FILE:8: warning: \"SearchBase\" without \":\" and a value is ignored\n", 0},
        {"stray text", "", "this is not a directive\n", "FILE:8: warning: line without \":\" is ignored\n", 0},
        {"wrong version", "", "version:1.9\n",
         "FILE:8: error: file version \"1.9\" is not \"1.10\": quorlex.cgi refuses the file\n", 1},
        {"wrong program", "program:quorlex2\n", "",
         "FILE:1: error: program name \"quorlex2\" is not \"quorlex\": quorlex.cgi refuses the file\n", 1},
        {"directive before any section", "OrgName:Example\n", "",
         "FILE:1: warning: \"OrgName\" before the first START line has no effect\n", 0},
        {"duplicate START", "", "START:test\n",
         "FILE:8: warning: duplicate section \"test\" (first at line 3): quorlex.cgi applies both, a later directive "
         "overriding\n",
         0},
        {"empty START", "", "START:\nLdapServer:h\nSearchBase:o=x\nfield:cn:T:T:Name:name:T:T:F:30:0:FN:F\n",
         "FILE:8: error: START without a domain name: no request can select this section\n", 1},
        {"START without a colon", "", "START\nLdapServer:h\nSearchBase:o=x\nfield:cn:T:T:Name:name:T:T:F:30:0:FN:F\n",
         "FILE:8: warning: START without \":\" opens a section named \"START\"\n", 0},
        {"field without an attribute", "", "field::F:T:E-mail:mail:T:T:T:40:0:EMAIL:F\n",
         "FILE:8: warning: value 1 (attribute) of \"field\" is empty: the field never shows a value\n", 0},
        {"empty section", "", "START:other\n",
         "FILE:8: warning: section \"other\" has no LdapServer or LdapUri line: quorlex.cgi asks the directory server of "
         "this machine (127.0.0.1)\n"
         "FILE:8: error: section \"other\" has no SearchBase line\n"
         "FILE:8: error: section \"other\" has no field line: the entry's key, field position 0, is missing\n",
         1},
        {"empty search base", "", "SearchBase:\n", "FILE:8: error: SearchBase is empty\n", 1},
        {"name heading past the last field", "", "InfoDisplayNumberOfConcatenationAttributes:2\n",
         "FILE:8: error: InfoDisplayNumberOfConcatenationAttributes 2 joins the fields at positions 1 to 2, but "
         "there is no field at position 2 (the fields run from 0 to 1)\n",
         1},
        {"comma after a missing position", "", "InfoDisplayCommaAfterAttributeNumber:5\n",
         "FILE:8: error: InfoDisplayCommaAfterAttributeNumber 5 names field position 5, which does not exist (the "
         "fields run from 0 to 1)\n",
         1},
        {"vCard continuation without a property", "",
         "START:v\nLdapServer:h\nSearchBase:o=x\nfield:cn:T:T:Name:name:T:T:F:30:0::F\n"
         "field:l:T:T:City:city:T:T:F:30:0:+:F\n",
         "FILE:12: error: field \"l\" continues a vCard property with \"+\", but no field before it starts one\n", 1},
        {"map without an address to link", "", "DisplayMapURL:T:F:maps.google.com/:Map:::sn::\n",
         "FILE:8: error: DisplayMapURL names neither a postal code attribute nor both a city and a state attribute: "
         "no entry gets a map link\n",
         1},
        {"map attribute that no field shows", "", "DisplayMapURL:T:F:maps.google.com/:Map::postalCode:::\n",
         "FILE:8: warning: the map's postal code attribute \"postalCode\" is no field's attribute\n", 0},
        {"open modify form", "", "UpdatePassword:F\n",
         "FILE:8: warning: UpdatePassword:F: the modify form asks for no password and the update binds as BindDn, "
         "so anyone who reaches the form can change entries\n",
         0},
        {"modification off: no password needed", "", "UpdatePassword:F\nUpdateModify:F\n", "", 0},
        {"missing trigger script", "",
         "UpdateModifyTrigger:T\nUpdateModifyTriggerScript:/nonexistent/trigger.sh\nUpdateModifyTriggerData:/tmp/d\n",
         "FILE:9: warning: trigger script \"/nonexistent/trigger.sh\" is not executable by root: No such file or "
         "directory\n",
         0},
        {"trigger script that is no program", "",
         "UpdateModifyTrigger:T\nUpdateModifyTriggerScript:/etc/passwd --flag\nUpdateModifyTriggerData:/tmp/d\n",
         "FILE:9: warning: trigger script \"/etc/passwd\" is not executable by root: it is mode 0644, owned by "
         "root:root\n", 0},
        {"trigger without script and data", "", "UpdateModifyTrigger:T\n",
         "FILE:8: error: UpdateModifyTrigger is on but there is no UpdateModifyTriggerScript\n"
         "FILE:8: error: UpdateModifyTrigger is on but there is no UpdateModifyTriggerData\n",
         1},
        {"DOS line ends", "", "TextColor:#000000\r\nLinkColor:#0000ff\r\nVLinkColor:#000080\r\n",
         "FILE:8: error: the file has DOS line ends (CRLF, 3 lines from here): quorlex.cgi keeps the carriage return "
         "as part of each line's last value, and no request names a domain so read; save the file with Unix line "
         "ends (LF)\n",
         1},
    };
    // What the client library refuses or the directory cannot use, found
    // without --connect; the marks of other editors, named once.
    const BrokenCase library[] = {
        {"filter left open", "", "AddFilter:(objectClass=person\n",
         "FILE:8: error: AddFilter makes every search filter invalid (\"(&((objectClass=person)(cn=*x*))\" for a "
         "search of \"cn\"): quorlex.cgi's searches fail with \"Bad search filter\"\n",
         1},
        {"port out of range", "", "LdapPort:99999\n",
         "FILE:8: error: LdapPort 99999 is outside the ports 1 to 65535: no server can be reached\n", 1},
        {"URI of another scheme", "", "LdapUri:http://127.0.0.1/\n",
         "FILE:8: error: LdapUri \"http://127.0.0.1/\" is no list of LDAP URIs (each ldap://, ldaps:// or ldapi:// "
         "with a host): Bad parameter to an ldap routine; quorlex.cgi cannot open a session\n",
         1},
        {"missing CA file", "", "LdapTLSCACertFile:/nonexistent/ca.pem\n",
         "FILE:8: error: CA certificate file \"/nonexistent/ca.pem\" cannot be read by root: No such file or "
         "directory; quorlex.cgi cannot open a session\n",
         1},
        {"update identity that is no DN", "", "BindDn:admin\n",
         "FILE:8: error: BindDn \"admin\" is no distinguished name: every change fails\n", 1},
        {"domain with a blank", "", "START: other\nLdapServer:h\nSearchBase:o=x\nfield:cn:T:T:Name:name:T:T:F:30:0:FN:F\n",
         "FILE:8: error: domain name \" other\" has blanks around it: a request for \"other\" finds no domain\n", 1},
        {"indented comment", "", "  # LdapPort:389\n",
         "FILE:8: warning: blanks before \"#\": quorlex.cgi takes only a line starting with \"#\" for a comment, and "
         "ignores this one as a line it does not know\n",
         0},
        {"byte order mark", "\xef\xbb\xbf", "",
         "FILE:1: warning: the file starts with a byte order mark (U+FEFF), which quorlex.cgi reads as part of the "
         "first line: it ignores that line; save the file as UTF-8 without a byte order mark\n",
         0},
        {"byte order mark and DOS line ends", "\xef\xbb\xbfprogram:quorlex\r\n", "",
         "FILE:1: warning: the file starts with a byte order mark (U+FEFF), which quorlex.cgi reads as part of the "
         "first line: it ignores that line; save the file as UTF-8 without a byte order mark\n"
         "FILE:1: error: the file has DOS line ends (CRLF): quorlex.cgi keeps the carriage return as part of each "
         "line's last value, and no request names a domain so read; save the file with Unix line ends (LF)\n",
         1},
    };
    for (const BrokenCase& c : library) {
        // checkText runs with -q, so the closing summary line is absent and the output consists of
        // findings alone.
        const CheckRun run = checkText(c.before + kClean + c.after);
        EXPECT_EQ(run.out, c.findings) << c.name;
        // Checked apart from the text, as the wording of a finding alone would not show that
        // errors and warnings lead to different statuses.
        EXPECT_EQ(run.status, c.status) << c.name;
    }
    for (const BrokenCase& c : cases) {
        const CheckRun run = checkText(c.before + kClean + c.after);
        EXPECT_EQ(run.out, c.findings) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
    }
}

TEST(Checker, FindingsComeInLineOrderAndErrorsOutweighWarnings)
{
    // The three added lines are 8, 9 and 10. The error is the last of them and the warnings come
    // first, so the order follows the lines and not the severity, and one error is enough for
    // status 1.
    const CheckRun run = checkText(kClean + "UpdatePassword:F\nDisplayVcard:yes\nSearchBase:x\n");
    EXPECT_EQ(run.out,
              "FILE:8: warning: UpdatePassword:F: the modify form asks for no password and the update binds as "
              "BindDn, so anyone who reaches the form can change entries\n"
              "FILE:9: warning: \"DisplayVcard\" is \"yes\", read as F: a flag is T or F\n"
              "FILE:10: error: SearchBase \"x\" is no distinguished name: every search fails\n");
    EXPECT_EQ(run.status, 1);
}

// The last line and the exit status, as the web servers' own checks give
// them: warnings alone pass unless --strict.
TEST(Checker, TheLastLineSaysWhetherThereAreErrors)
{
    TempFile clean(kClean);
    const std::vector<std::string> asMe = {"--user", currentUser()};
    // Adds the user and the path but no -q, since the summary line is what this test is about. The
    // file exists for the length of one call.
    const auto run = [&](const std::string& text, std::vector<std::string> arguments) {
        TempFile file(text);
        arguments.insert(arguments.end(), {"--user", currentUser(), file.path()});
        return runCheckerAsIs(arguments, file.path());
    };
    const CheckRun good = run(kClean, {});
    EXPECT_EQ(good.out, "FILE: no errors\n");
    EXPECT_EQ(good.status, 0);
    const std::string warned = kClean + "Colour:red\nDisplayVcard:Yes\n";
    const std::string warnings = "FILE:8: warning: unknown directive \"Colour\", ignored\n"
                                 "FILE:9: warning: \"DisplayVcard\" is \"Yes\", read as F: a flag is T or F\n";
    const CheckRun lenient = run(warned, {});
    EXPECT_EQ(lenient.out, warnings + "FILE: no errors, 2 warnings\n");
    EXPECT_EQ(lenient.status, 0);
    // The same file and the same findings as before: --strict changes the summary and the status,
    // but the findings are still called warnings.
    const CheckRun strict = run(warned, {"--strict"});
    EXPECT_EQ(strict.out, warnings + "FILE: no errors, 2 warnings (--strict: they count as errors)\n");
    EXPECT_EQ(strict.status, 1);
    // With -q the summary goes, so the status is the one sign left that --strict turned the
    // warnings into a failure.
    const CheckRun quiet = run(warned, {"-q", "--strict"});
    EXPECT_EQ(quiet.out, warnings);
    EXPECT_EQ(quiet.status, 1);
    const CheckRun failing = run(warned + "LdapPort:-1\n", {"--strict"});
    EXPECT_EQ(failing.out, warnings +
                               "FILE:10: error: LdapPort -1 is outside the ports 1 to 65535: no server can be reached\n"
                               "FILE: 1 error, 2 warnings\n");
    EXPECT_EQ(failing.status, 1);
    // The path is empty because no file is involved, so the output is compared unaltered.
    const CheckRun version = runCheckerAsIs({"--version"}, "");
    EXPECT_EQ(version.out, "quorlex-check 1.10\n");
    EXPECT_EQ(version.status, 0);
}

// Run as root, the checker reads what the web server's user cannot: it
// judges the configuration and the CA file by that user's permissions.
TEST(Checker, TheFilesAreCheckedAsTheWebServersUserReadsThem)
{
    // Root is needed to run the check on behalf of another user and to change the group of a file.
    // The expected texts also name root:root as the owner.
    if (geteuid() != 0 || getpwnam("www-data") == nullptr) {
        GTEST_SKIP() << "needs root and the user www-data";
    }
    char folder[] = "/tmp/quorlex-check-user-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/quorlex.conf";
    const std::string ca = std::string(folder) + "/ca.pem";
    std::ofstream(path) << kClean << "LdapTLSCACertFile:" << ca << "\n";
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    // mkdtemp creates the folder with mode 0700. It is opened here so that the modes of the two
    // files are the one obstacle left for www-data.
    ASSERT_EQ(chmod(folder, 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chmod(ca.c_str(), 0600), 0);
    const CheckRun denied = runCheckerAsIs({"-q", "--user", "www-data", path}, path);
    EXPECT_EQ(denied.out, "FILE: error: quorlex.cgi, run as www-data, cannot read the file (it is mode 0600, owned "
                          "by root:root): every request fails\n"
                          "FILE:8: error: CA certificate file \"" + ca +
                              "\" cannot be read by www-data: it is mode 0600, owned by root:root; quorlex.cgi "
                              "cannot open a session\n");
    EXPECT_EQ(denied.status, 1);
    // The package's mode: root:www-data 0640; the CA file readable by all.
    ASSERT_EQ(chown(path.c_str(), 0, getpwnam("www-data")->pw_gid), 0);
    // The group www-data gets its read right from this mode together with the chown above; other
    // users still get none. The certificate file is opened to everyone by the next line.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(chmod(ca.c_str(), 0644), 0);
    // Uses the form with an equals sign, and leaves out -q so that the success shows as a line of
    // its own.
    const CheckRun allowed = runCheckerAsIs({"--user=www-data", path}, path);
    EXPECT_EQ(allowed.out, "FILE: no errors\n");
    EXPECT_EQ(allowed.status, 0);
    // A folder on the way that the user cannot pass.
    ASSERT_EQ(chmod(folder, 0700), 0);
    // The files are readable by now, but the closed folder hides them. The finding therefore names
    // the folder and its mode and not those of the file.
    const CheckRun closed = runCheckerAsIs({"-q", "--user", "www-data", path}, path);
    // Finding the text at position 0 means that the output starts with it. Whatever follows is
    // left open, as the certificate file lies in the same folder.
    EXPECT_EQ(closed.out.rfind("FILE: error: quorlex.cgi, run as www-data, cannot read the file (the folder " +
                                   std::string(folder) + " is mode 0700, owned by root:root): every request fails\n",
                               0),
              0u)
        << closed.out;
    // The default is the user of the installed web server.
    const CheckRun byDefault = runCheckerAsIs({"-q", path}, path);
    // The folder is still closed, so the user name in the message shows whom the checker chose
    // without --user.
    EXPECT_NE(byDefault.out.find("run as www-data, cannot read the file"), std::string::npos) << byDefault.out;
    // A user who does not exist gives status 2, as a mistake on the command line does, and not the
    // 1 of a faulty configuration.
    const CheckRun unknown = runCheckerAsIs({"--user", "no-such-user-here", path}, path);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no user no-such-user-here"), std::string::npos);
    std::remove(path.c_str());
    std::remove(ca.c_str());
    // rmdir removes nothing but an empty folder, so both files have to go first.
    rmdir(folder);
}

// The Html5 pages read the key before every change: a key file that cannot
// serve is an error there, and of no concern to the other page types.
TEST(Checker, TheResultKeyFileOfHtml5PagesMustServe)
{
    // 32 bytes is the shortest key accepted, and the file of 31 bytes below stands just outside
    // the limit.
    TempFile key(std::string(32, 'k'));
    TempFile shortKey(std::string(31, 'k'));
    // Built from a name that mkstemp made unique, so no such file is to be expected.
    const std::string missing = key.path() + ".missing";
    const std::string consequence = "; every change stops before it is made\n";
    const struct {
        const char* name;
        std::string pageType;
        std::string path;
        std::string findings;
    } cases[] = {
        {"key of 32 bytes", "Html5", key.path(), ""},
        {"missing file", "Html5", missing,
         "FILE:9: error: ChangeResultKeyFile \"" + missing + "\" cannot be read by " + currentUser() +
             ": No such file or directory" + consequence},
        {"key of 31 bytes", "Html5", shortKey.path(),
         "FILE:9: error: ChangeResultKeyFile \"" + shortKey.path() +
             "\" holds 31 bytes; it must hold at least 32 random bytes, the same on every host" + consequence},
        {"folder", "Html5", "/tmp", "FILE:9: error: ChangeResultKeyFile \"/tmp\" is no regular file" + consequence},
        {"classic pages, which never read it", "HtmlExtra", missing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = checkText(kClean + "PageType:" + c.pageType + "\nChangeResultKeyFile:" + c.path + "\n");
        EXPECT_EQ(run.out, c.findings);
        // Every finding in this table is an error, so the status follows from whether the row
        // expects one.
        EXPECT_EQ(run.status, c.findings.empty() ? 0 : 1);
    }
    // The file is judged by the web server's user's permissions.
    if (geteuid() != 0 || getpwnam("www-data") == nullptr) {
        GTEST_SKIP() << "needs root and the user www-data";
    }
    TempFile config(kClean + "PageType:Html5\nChangeResultKeyFile:" + key.path() + "\n");
    // Opens the configuration to everyone, because a TempFile starts at 0600 and www-data would
    // otherwise fail on it before the key came into question.
    ASSERT_EQ(chmod(config.path().c_str(), 0644), 0);
    const CheckRun denied = runCheckerAsIs({"-q", "--user", "www-data", config.path()}, config.path());
    EXPECT_EQ(denied.out, "FILE:9: error: ChangeResultKeyFile \"" + key.path() +
                              "\" cannot be read by www-data: it is mode 0600, owned by root:root" + consequence);
    EXPECT_EQ(denied.status, 1);
    // The key is handed to the group www-data and then made readable for that group by mode 0640.
    // The finding must vanish although other users still cannot read the key.
    ASSERT_EQ(chown(key.path().c_str(), 0, getpwnam("www-data")->pw_gid), 0);
    ASSERT_EQ(chmod(key.path().c_str(), 0640), 0);
    const CheckRun allowed = runCheckerAsIs({"-q", "--user", "www-data", config.path()}, config.path());
    EXPECT_EQ(allowed.out, "");
    EXPECT_EQ(allowed.status, 0);
}

TEST(Checker, APasswordInAFileThatEveryUserReads)
{
    TempFile file(kClean + "BindDn:cn=admin,dc=example,dc=org\nBindPw:adminpw\n");
    EXPECT_EQ(runChecker({file.path()}, file.path()).status, 0);
    // Now everyone may read the file. The text is the same as in the run before, so the mode alone
    // brings the warning, and as a warning it leaves the status at 0.
    ASSERT_EQ(chmod(file.path().c_str(), 0644), 0);
    const CheckRun run = runChecker({file.path()}, file.path());
    EXPECT_EQ(run.out, "FILE:9: warning: the file is readable by every user and holds a bind password: make it "
                       "readable by the web server only (chmod o-r)\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Checker, DomainChecksOneSection)
{
    const std::string text = kClean + "SearchBase:x\nSTART:other\nLdapServer:h\nSearchBase:o=x\n"
                                      "field:cn:T:T:Name:name:T:T:F:30:0:FN:F\n";
    EXPECT_EQ(checkText(text).status, 1);
    // The error in "test" must neither be printed nor count towards the status when another
    // section is chosen.
    const CheckRun other = checkText(text, {"--domain", "other"});
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(other.status, 0);
    const CheckRun test = checkText(text, {"--domain=test"});
    EXPECT_EQ(test.out, "FILE:8: error: SearchBase \"x\" is no distinguished name: every search fails\n");
    // Section names are compared with their letter case, so "Other" does not find "other". The
    // file as a whole is at fault, hence no line number.
    const CheckRun missing = checkText(text, {"--domain", "Other"});
    EXPECT_EQ(missing.out, "FILE: error: no section \"Other\" (START:Other)\n");
    EXPECT_EQ(missing.status, 1);
}

TEST(Checker, TheFileComesFromTheArgumentOrQuorlexConf)
{
    TempFile file(kClean + "DisplayVcard:Yes\n");
    // No file is named on the command line. The path is passed to the helper just so that it can
    // be written as FILE in the output.
    const CheckRun named = runChecker({}, file.path(), {"QUORLEX_CONF=" + file.path()});
    EXPECT_EQ(named.out, "FILE:8: warning: \"DisplayVcard\" is \"Yes\", read as F: a flag is T or F\n");
    // An empty path leaves the output alone, so the real name shows up in the message.
    const CheckRun missing = runChecker({"/nonexistent/quorlex.conf"}, "");
    EXPECT_EQ(missing.out, "/nonexistent/quorlex.conf: error: cannot be read: No such file or directory\n");
    EXPECT_EQ(missing.status, 1);
    // A folder can be opened but not read as a file, so this failure comes at a later step than a
    // missing file and still has to be reported.
    const CheckRun directory = runChecker({"/tmp"}, "");
    EXPECT_EQ(directory.out, "/tmp: error: cannot be read: Is a directory\n");
    EXPECT_EQ(directory.status, 1);
    // A header without any section is an error, since there is no domain a request could name.
    const CheckRun empty = checkText("program:quorlex\nversion:1.10\n");
    EXPECT_EQ(empty.out, "FILE: error: no START line: the file defines no domain, and every request fails\n");
    EXPECT_EQ(empty.status, 1);
}

TEST(Checker, CommandLineMistakesGiveTheUsage)
{
    // An unknown option, an option without its value, and two files where one is allowed. The
    // first element spells out its type so that the others can be written as plain lists.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--domain"}, {"a.conf", "b.conf"}}) {
        // Run without the added options, so that the mistake is the whole command line. Status 2
        // keeps it apart from the 1 of a faulty file, and the usage goes to the error output.
        const CheckRun run = runCheckerAsIs(arguments, "");
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: quorlex-check [-q] [--strict] [--user USER] [--domain NAME] [--connect] [FILE]"),
                  std::string::npos);
    }
    // When asked for, the same usage goes to the standard output with status 0.
    const CheckRun help = runChecker({"--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: quorlex-check", 0), 0u);
}

// The configurations the other tests run quorlex.cgi with, for each page
// type, and the sample as scripts/serve-sample.sh serves it.
TEST(Checker, TheTestAndSampleConfigurationsCheckClean)
{
    // The page type is changed alone, while the heading and map settings stay the same, so a
    // complaint can be traced to the type that the message names.
    for (const char* pageType : {"HtmlExtra", "HtmlMinimal", "WmlMinimal", "Html5"}) {
        Config config;
        config.setting(std::string("PageType:") + pageType);
        config.setting("InfoDisplayNumberOfConcatenationAttributes:2");
        config.setting("InfoDisplayCommaAfterAttributeNumber:1");
        config.setting("DisplayMapURL:T:F:maps.google.com/:Map:c:postalCode:st:l:street");
        const CheckRun run = checkText(config.text());
        EXPECT_EQ(run.out, "") << pageType;
        EXPECT_EQ(run.status, 0) << pageType;
    }
    std::ifstream sample(std::string(QUORLEX_SOURCE_DIR) + "/sample/quorlex.conf");
    ASSERT_TRUE(sample);
    std::ostringstream served;
    // Copies the sample line by line and exchanges the two trigger paths. The script must name a
    // file that exists on this machine, because a missing one is reported as a warning and would
    // spoil the empty output expected below.
    for (std::string line; std::getline(sample, line);) {
        if (line.rfind("UpdateModifyTriggerScript:", 0) == 0) {
            line = std::string("UpdateModifyTriggerScript:") + QUORLEX_SOURCE_DIR + "/sample/trigger.sh";
        } else if (line.rfind("UpdateModifyTriggerData:", 0) == 0) {
            line = "UpdateModifyTriggerData:/tmp/trigger-data.csv";
        }
        served << line << '\n';
    }
    // The copy is a TempFile with mode 0600, so the permissions of the sample in the source tree
    // have no influence on the result.
    const CheckRun run = checkText(served.str());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Checker, ConnectBindsWithTheSearchAndTheUpdateIdentity)
{
    // The fixture's port is asked for at run time and built into the expected text, as it is not a
    // fixed number.
    const std::string port = std::to_string(Directory::fixture().port());
    // Standard text: anonymous search, update as the administrator; lines 4
    // to 8 hold LdapServer, LdapPort, SearchBase, BindDn and BindPw.
    const CheckRun good = checkText(Config().text(), {"--connect"});
    // Notes appear in spite of -q and do not count as errors or warnings, so the status stays 0.
    // Each identity is reported at the line that introduces it: the anonymous search at START, the
    // update identity at BindDn.
    EXPECT_EQ(good.out, "FILE:3: note: section \"test\": anonymous search bound to 127.0.0.1 port " + port +
                            "\n"
                            "FILE:7: note: section \"test\": update identity \"cn=admin,dc=example,dc=org\" bound to "
                            "127.0.0.1 port " +
                            port + "\n");
    EXPECT_EQ(good.status, 0);

    // Both passwords are wrong. Two errors are expected, which shows that the failure of one
    // identity does not keep the checker from trying the other, and they come in line order:
    // BindDn at 7 before the reader at 11.
    Config failing;
    failing.setting("ReadPassword:T");
    failing.setting("ReadBindDn:cn=reader,dc=example,dc=org");
    failing.setting("ReadBindPw:wrong");
    failing.setting("BindPw:wrong");
    const CheckRun bad = checkText(failing.text(), {"--connect"});
    EXPECT_EQ(bad.out, "FILE:7: error: section \"test\": update identity \"cn=admin,dc=example,dc=org\" cannot bind "
                       "to 127.0.0.1 port " +
                           port + ": ldap_bind: Invalid credentials (49)\n"
                                  "FILE:11: error: section \"test\": search identity \"cn=reader,dc=example,dc=org\" "
                                  "cannot bind to 127.0.0.1 port " +
                           port + ": ldap_bind: Invalid credentials (49)\n");
    EXPECT_EQ(bad.status, 1);
}

TEST(Checker, ConnectReportsAMissingSearchBaseAndAnUntriedUpdateIdentity)
{
    const std::string port = std::to_string(Directory::fixture().port());
    const std::string text = "program:quorlex\nversion:1.10\nSTART:test\nLdapServer:127.0.0.1\nLdapPort:" + port +
                             "\nSearchBase:ou=Nowhere,dc=example,dc=org\nBindDn:cn=admin,dc=example,dc=org\n"
                             "field:cn:T:T:Name:name:T:T:F:30:0:FN:F\n";
    const CheckRun run = checkText(text, {"--connect"});
    // The bind succeeds, and the missing base is found by a step of its own afterwards. Without a
    // stored password there is nothing to bind the update identity with, so the checker says so in
    // a note and does not count it as a failure.
    EXPECT_EQ(run.out, "FILE:3: note: section \"test\": anonymous search bound to 127.0.0.1 port " + port +
                           "\n"
                           "FILE:6: error: section \"test\": search base \"ou=Nowhere,dc=example,dc=org\" cannot be "
                           "read: No such object\n"
                           "FILE:7: note: section \"test\": update identity \"cn=admin,dc=example,dc=org\" binds with "
                           "the password typed into the form: not tried\n");
    // The status comes from the search base alone, since the other two findings are notes.
    EXPECT_EQ(run.status, 1);
}

// The checker opens its sessions as quorlex.cgi does: LdapUri and StartTLS
// included, the failure in the words of the web server's log.
TEST(Checker, ConnectUsesTheProgramsOwnSession)
{
    const std::string port = std::to_string(Directory::fixture().port());
    const std::string uri = "ldap://127.0.0.1:" + port + "/";
    // The standard text already has a server and a port. The messages must name the URI instead,
    // which shows which of the two settings the session was opened with.
    Config byUri;
    byUri.setting("LdapUri:" + uri);
    const CheckRun bound = checkText(byUri.text(), {"--connect", "--domain", "test"});
    EXPECT_EQ(bound.out, "FILE:3: note: section \"test\": anonymous search bound to " + uri +
                             "\n"
                             "FILE:7: note: section \"test\": update identity \"cn=admin,dc=example,dc=org\" bound "
                             "to " +
                             uri + "\n");
    // The fixture's directory does not support StartTLS. The refusal must stop both identities:
    // going on without encryption would show here as a successful bind.
    Config startTls;
    startTls.setting("LdapStartTLS:T");
    const CheckRun refused = checkText(startTls.text(), {"--connect"});
    // The part of the message that both identities share, since each of them opens a session and
    // is refused in the same way.
    const std::string noTls = "cannot connect to 127.0.0.1 port " + port +
                              ": ldap_start_tls: Protocol error (2); additional info: unsupported extended operation\n";
    EXPECT_EQ(refused.out, "FILE:3: error: section \"test\": anonymous search " + noTls +
                               "FILE:7: error: section \"test\": update identity \"cn=admin,dc=example,dc=org\" " +
                               noTls);
    EXPECT_EQ(refused.status, 1);
}

TEST(Checker, ConnectReportsAnUnreachableServer)
{
    // A port on which nothing listens: the fixture's port plus one is not
    // guaranteed free, so use the discard port, which no test serves.
    const CheckRun run = checkText(kClean + "LdapPort:9\n", {"--connect"});
    EXPECT_EQ(run.out, "FILE:3: error: section \"test\": anonymous search cannot bind to 127.0.0.1 port 9: "
                       "ldap_bind: Can't contact LDAP server (-1)\n"
                       "FILE:3: note: section \"test\": no update identity (BindDn) to try\n");
    EXPECT_EQ(run.status, 1);
}

} // namespace
} // namespace quorlex::test
