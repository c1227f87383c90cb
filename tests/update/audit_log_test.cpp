// The audit log: one JSON line for every attempt to change the directory,
// on every page type, made, refused or failed, read back with a JSON
// parser; and whole, unmixed lines when many updates run at once.

#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Process.h"
#include "WebServer.h"

namespace quorlex::test {
namespace {

// Each line of the log parsed as JSON and written back as
// "action|identity|entry|attributes|code|text|client|request id length",
// or "not JSON: <line>".
std::vector<std::string> parsedLines(const std::string& log)
{
    // The slice drops what follows the last line feed, so a final record without one goes missing
    // from the result and the comparison fails. A wrong set of keys or a malformed time stops the
    // script through its assertions. The time must have 20 characters, as YYYY-MM-DDTHH:MM:SSZ
    // has. The request id changes from run to run, so only its length is passed on.
    const char* const script =
        "import json, sys\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    try:\n"
        "        o = json.loads(line)\n"
        "    except ValueError:\n"
        "        print('not JSON: ' + line); continue\n"
        "    assert set(o) == {'time','domain','action','identity','entry','attributes','result','client',"
        "'request'}, sorted(o)\n"
        "    assert o['time'].endswith('Z') and len(o['time']) == 20 and o['domain'] == 'test'\n"
        "    r = o['result']\n"
        "    print('|'.join([o['action'], o['identity'], o['entry'], ','.join(o['attributes']),\n"
        "                    'null' if r['code'] is None else str(r['code']), r['text'], o['client'],\n"
        "                    str(len(o['request']))]))\n";
    ProcessCommand command;
    command.argv = {"/usr/bin/python3", "-c", script};
    command.input = log;
    const ProcessResult result = runProcess(command);
    // A failed assertion in the script shows here, with Python's traceback as the message.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Takes the text before each line feed and goes on behind it; the script's print ends each of
    // its lines with one.
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(result.out.substr(start, end - start));
    }
    return lines;
}

CgiResult postFrom(const std::string& address, const Fields& fields, const std::string& config)
{
    CgiRequest request;
    request.method = "POST";
    request.body = formBody(fields);
    request.config = config;
    // The address must come back as the client field of the log line, so the tests choose one
    // other than the usual 127.0.0.1.
    request.environment = {{"REMOTE_ADDR", address}};
    return runCgi(request);
}

TEST(AuditLog, OneLinePerAttemptOnEveryPageType)
{
    const WorkDir work;
    const std::string log = work.file("audit.log");
    const std::string cn = uniqueName("Audited");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"description", "Old"}});
    const std::string admin = "cn=admin,dc=example,dc=org";
    // Both configurations write to the same log, so its content grows over the cases whichever
    // page type handles the request.
    Config classic;
    classic.setting("AuditLog:" + log).setting("UpdatePassword:T").setting("DeleteEntry:T");
    for (const char* line : {"AddAttribute:surname:sn:T", "ObjectClass:top", "ObjectClass:person",
                             "DefineAddCn:sn", "DefineAddDn:cn"}) {
        classic.setting(line);
    }
    Config html5 = classic;
    html5.setting("PageType:Html5").setting("ChangeRecordDirectory:" + work.file("records"));
    const std::string added = uniqueName("AuditAdded");
    RemoveAfter cleanup("cn=" + added + "," + Directory::peopleBase);
    // The quotes and the line feed in the new value must not disturb the log, which is expected to
    // name the changed attribute but not its value. shown_description carries the value the form
    // displayed.
    const Fields update = {{"quorlexdomain", "test"}, {"entrydn", entry.dn()}, {"ldapcn", cn},
                           {"description", "New \"quoted\"\n"}, {"shown_description", "Old"},
                           {"updatepassword", "adminpw"}};
    Fields wrongPassword = update;
    // The password has to stay the last field of the update for this to hit it.
    wrongPassword.back().second = "wrong";
    Fields unchanged = update;
    // Index 3 is the description. By the time this case runs, the first one has changed the entry,
    // yet "Old" must still count as nothing to change: it equals the shown value, not the stored
    // one.
    unchanged[3].second = "Old";
    // In the expected lines the code is the LDAP result: 0 for success, 49 for invalid
    // credentials, 32 for no such object. It is null where the attempt ended without one, and the
    // attribute list is empty where nothing was changed. Without a password there is no identity
    // either.
    const struct {
        const char* what;
        const Config* config;
        Fields fields;
        std::string line;
    } cases[] = {
        {"classic update", &classic, update,
         "update|" + admin + "|" + entry.dn() + "|description|0|Success|127.0.0.7|16"},
        {"Html5 update refused", &html5, wrongPassword,
         "update|" + admin + "|" + entry.dn() + "||49|Invalid credentials|127.0.0.7|16"},
        {"Html5 update with nothing to change", &html5, unchanged,
         "update|" + admin + "|" + entry.dn() + "||null|nothing to change|127.0.0.7|16"},
        {"Html5 update without password", &html5, {{"quorlexdomain", "test"}, {"entrydn", entry.dn()}},
         "update||" + entry.dn() + "||null|no password given|127.0.0.7|16"},
        {"Html5 addition", &html5,
         {{"quorlexdomain", "test"}, {"adddn", "x"}, {"addpassword", "adminpw"}, {"surname", added}},
         "addition|" + admin + "|cn=" + added + "," + Directory::peopleBase + "|cn,objectClass,sn|0|Success|"
         "127.0.0.7|16"},
        {"classic deletion of a missing entry", &classic,
         {{"quorlexdomain", "test"}, {"delentry", std::string("cn=Nobody Here,") + Directory::peopleBase},
          {"deletepassword", "adminpw"}},
         "deletion|" + admin + "|cn=Nobody Here," + Directory::peopleBase + "||32|No such object|127.0.0.7|16"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const CgiResult result = postFrom("127.0.0.7", c.fields, c.config->text());
        EXPECT_EQ(result.exitStatus, 0) << c.what;
        expected.push_back(c.line);
        // Compares the whole log after each request, so a missing, doubled or altered line is
        // reported at the case that caused it.
        EXPECT_EQ(parsedLines(contents(log)), expected) << c.what;
    }
    // Neither the right password nor the mistaken one may appear in the log.
    EXPECT_TRUE(lacks(contents(log), "adminpw"));
    EXPECT_TRUE(lacks(contents(log), "wrong"));
    // Without the directive nothing is logged anywhere.
    const CgiResult quiet = postFrom("127.0.0.7", update, Config().setting("UpdatePassword:T").text());
    // The count must stand where the cases left it, although this update went through the same
    // program.
    EXPECT_EQ(parsedLines(contents(log)).size(), expected.size());
    EXPECT_EQ(quiet.exitStatus, 0);
}

// A refused change leaves a line in both logs; the request id matches
// them up, and differs from one request to the next.
TEST(AuditLog, CarriesTheRequestIdOfTheErrorLog)
{
    const WorkDir work;
    const std::string log = work.file("audit.log");
    const std::string cn = uniqueName("Audited Id");
    const ScratchEntry entry = ScratchEntry::person(cn);
    Config config;
    config.setting("PageType:Html5").setting("UpdatePassword:T").setting("LogRequestContext:T");
    config.setting("AuditLog:" + log).setting("ChangeRecordDirectory:" + work.file("records"));
    const Fields update = {{"quorlexdomain", "test"}, {"entrydn", entry.dn()}, {"ldapcn", cn},
                           {"description", "New"}, {"updatepassword", "wrong"}};
    // Captures the 16 hex digits of the id from the start of an error line, along with the domain
    // and the action it must name.
    const std::regex errorId(R"(^quorlex\[[0-9]+\] req=([0-9a-f]{16}) domain=test action=update: )");
    // The pattern contains a parenthesis followed by a quote, which would end a plain raw string;
    // hence the delimiter "re".
    const std::regex auditId(R"re("request":"([0-9a-f]{16})")re");
    std::vector<std::string> ids;
    for (int run = 0; run < 2; ++run) {
        const CgiResult result = postFrom("127.0.0.7", update, config.text());
        std::smatch error;
        ASSERT_TRUE(std::regex_search(result.err, error, errorId)) << result.err;
        // Kept in a variable because the matches below point into this text and would dangle if it
        // were a temporary.
        const std::string audit = contents(log);
        std::smatch lastAudit;
        // The log gains a line with each run, so the last match belongs to the request just made.
        for (auto it = std::sregex_iterator(audit.begin(), audit.end(), auditId); it != std::sregex_iterator();
             ++it) {
            lastAudit = *it;
        }
        ASSERT_FALSE(lastAudit.empty()) << audit;
        EXPECT_EQ(lastAudit[1].str(), error[1].str());
        ids.push_back(error[1].str());
    }
    // The same request sent twice must get two ids, or lines of separate attempts could not be
    // told apart.
    EXPECT_NE(ids[0], ids[1]);
}

TEST(AuditLog, ConcurrentUpdatesWriteWholeLinesOfTheirOwn)
{
    constexpr int kUpdates = 24;
    const WorkDir work;
    const std::string log = work.file("audit.log");
    Config config;
    // The bodies below carry no password, so the updates rely on this setting; the log must still
    // name the admin as the identity.
    config.setting("UpdatePassword:F").setting("AuditLog:" + log);
    // Declared after the directory and so destroyed before it: the server is gone when its log
    // file is deleted.
    const WebServer server(config.text());
    std::vector<ScratchEntry> entries;
    std::vector<std::string> bodies;
    std::vector<std::string> expected;
    // Each update has an entry of its own and fills its description with one letter, "a" to "x"
    // for the 24 of them. The list of scratch entries keeps them all in place until the test ends.
    for (int i = 0; i < kUpdates; ++i) {
        const std::string cn = uniqueName("Audit Concurrent");
        entries.push_back(ScratchEntry::person(cn));
        // A long value makes each line long, so a split write would show.
        bodies.push_back(formBody({{"quorlexdomain", Config::domain}, {"entrydn", entries.back().dn()},
                                   {"ldapcn", cn}, {"description", std::string(3000, 'a' + i % 26)}}));
        expected.push_back("update|cn=admin,dc=example,dc=org|" + entries.back().dn() +
                           "|description|0|Success|127.0.0.1|16");
    }
    // Sized before the threads start, so each one writes to its own element and the vector never
    // moves under them.
    std::vector<HttpResponse> responses(kUpdates);
    std::vector<std::thread> clients;
    for (int i = 0; i < kUpdates; ++i) {
        // The index is captured by value, since the loop goes on changing its own while the thread
        // runs.
        clients.emplace_back([&, i] { responses[i] = server.post(bodies[i]); });
    }
    // All threads are joined before any response is read. An ASSERT that returned earlier would
    // destroy running threads, which ends the whole program.
    for (std::thread& client : clients) {
        client.join();
    }
    for (const HttpResponse& response : responses) {
        ASSERT_EQ(response.status, 200) << response.body << server.programErrors();
    }
    std::vector<std::string> lines = parsedLines(contents(log));
    // The updates finish in no fixed order, so both lists are sorted. Equal lists then mean one
    // whole line for each update, with none lost, doubled or mixed with another.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace quorlex::test
