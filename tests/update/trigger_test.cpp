// The update's trigger: the data file written from the entry as it is after
// the change, the trigger script started with the file's path, and the
// failure paths that must leave the entry as it was.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "Peer.h"

namespace quorlex::test {
namespace {

// Posts updates with the trigger turned on and checks the page, the files left in a work directory
// and the entry on the server. The data tests configure no script and compare the whole data file
// with the expected text. The script tests use a script that leaves files of its own in the work
// directory, so a missing file shows that it did not run. They also read the entry back, because
// some failures stop the program before the change and others only after it. The last test runs
// two updates at once that share a data file.
const Directory& directory() { return Directory::fixture(); }

// Looks at the local file system and not at the directory server. The tests use it to show that
// the script left no trace and so was not started.
bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The search resumes where the cn was put in, which ends because the cn itself does not contain
// {cn}. The expected files need this since the cn is made up anew for each entry.
std::string replaced(std::string text, const std::string& cn)
{
    for (std::size_t at = text.find("{cn}"); at != std::string::npos; at = text.find("{cn}", at)) {
        text.replace(at, 4, cn);
    }
    return text;
}

// UpdatePassword is off, so the requests in these tests carry no password. Without a script the
// data file is still written, which the data tests rely on. A test that wants another data path
// sets the same key again and counts on the later value.
Config triggerConfig(const WorkDir& work, const std::string& script = "")
{
    Config config;
    config.setting("UpdatePassword:F")
        .setting("UpdateModifyTrigger:T")
        .setting("UpdateModifyTriggerData:" + work.file("data.csv"))
        .setting("UpdateModifyTriggerScript:" + script);
    return config;
}

// Adds the two fields that tell the program which entry is meant, its DN and its cn, after the
// fields to change. An empty value in fields asks for the attribute to be removed.
Fields updateRequest(const ScratchEntry& entry, const std::string& cn, const Fields& fields)
{
    Fields request = {{"quorlexdomain", Config::domain}};
    request.insert(request.end(), fields.begin(), fields.end());
    request.emplace_back("entrydn", entry.dn());
    request.emplace_back("ldapcn", cn);
    return request;
}

// The field lines take the place of the configured ones, while the settings are added to those of
// triggerConfig. The attributes are what the entry holds before the update, the request is what
// changes.
struct DataCase {
    const char* name;
    std::vector<std::string> fields;
    std::vector<std::string> settings;
    Attributes attributes;
    Fields request;  // the update's field keys; "ldapcn" is the entry's cn unless given here
    std::string file; // {cn} stands for the entry's cn
};

// The file is a heading line, a value line and an empty line, with a comma after every cell. In
// the first case Mail ends in F and has neither heading nor value. About keeps its column though
// its value is not displayable: the cell is empty, so the cells stay under their headings.
TEST(TriggerData, FileHoldsTheEntryAfterTheChange)
{
    const DataCase cases[] = {
        {"commas are quoted, quotes stay bare, a value not displayable is empty",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T", "field:sn:F:F:Room, floor:room:T:T:T:30:0::T",
          "field:givenName:F:F:Say \"hi\":hi:T:T:T:30:0::T", "field:mail:F:F:Mail:mail:T:T:T:30:0::F",
          "field:street:F:F:Street:street:T:T:T:30:0::T", "field:description:F:F:About:about:T:T:T:30:0::T"},
         {},
         {{"givenName", "Jo \"JJ\" Doe"}, {"mail", "jo@example.org"}, {"street", "1 Main St, Apt 2"},
          {"description", ":not displayable"}},
         {{"sn", "After"}},
         "Name,\"Room, floor\",Say \"hi\",Street,About,\n{cn},After,Jo \"JJ\" Doe,\"1 Main St, Apt 2\",,\n\n"},
        // A value must not end its cell early and shift the cells after it
        // into other columns: the script reads them as other fields.
        {"a quoted cell doubles its quotes, a cell that starts with a quote is quoted",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T", "field:sn:F:F:Surname:surname:T:T:T:30:0::T",
          "field:givenName:F:F:Given:given:T:T:T:30:0::T", "field:mail:F:F:Mail:mail:T:T:T:30:0::T"},
         {},
         {{"givenName", "\"Al"}, {"mail", "al@example.org\""}},
         {{"sn", "Doe\",\"admin@example.org"}},
         "Name,Surname,Given,Mail,\n{cn},\"Doe\"\",\"\"admin@example.org\",\"\"\"Al\",al@example.org\",\n\n"},
        {"field 0 without the flag leaves every value line empty",
         {"field:cn:F:F:Name:name:T:T:F:30:0::F", "field:sn:F:F:Surname:surname:T:T:T:30:0::T"},
         {},
         {},
         {{"sn", "After"}},
         "Surname,\n\n\n"},
        {"a value equal to IgnoreType skips the rest of its attribute only",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T", "field:description:F:F:About:about:T:T:F:30:0::T",
          "field:givenName:F:F:Given:given:T:T:F:30:0::T"},
         {"IgnoreType:ignoreme"},
         {{"description", "first"}, {"description", "IGNOREME"}, {"description", "last"}, {"givenName", "Al"}},
         {},
         "Name,About,Given,\n{cn},first,Al,\n\n"},
        {"a multi-valued attribute leaves its last value, displayable when one was",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T", "field:description:F:F:About:about:T:T:F:30:0::T"},
         {},
         {{"description", "plain"}, {"description", ":second"}},
         {},
         "Name,About,\n{cn},:second,\n\n"},
        // The re-read reads the changed entry by its DN, whatever "ldapcn" says.
        {"an ldapcn naming another entry",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T", "field:sn:F:F:Surname:surname:T:T:T:30:0::T"},
         {},
         {},
         {{"ldapcn", "John Smith"}, {"sn", "Changed"}},
         "Name,Surname,\n{cn},Changed,\n\n"},
        {"an ldapcn with a wildcard",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T"},
         {},
         {},
         {{"ldapcn", "Trigger*"}},
         "Name,\n{cn},\n\n"},
        {"an ldapcn that would close the filter",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T"},
         {},
         {},
         {{"ldapcn", "x)(cn=*"}},
         "Name,\n{cn},\n\n"},
        {"without ldapcn",
         {"field:cn:F:F:Name:name:T:T:F:30:0::T"},
         {},
         {},
         {{"ldapcn", ""}},
         "Name,\n{cn},\n\n"},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkDir work;
        const std::string cn = uniqueName("Trigger Data");
        const ScratchEntry entry = ScratchEntry::person(cn, c.attributes);
        Config config = triggerConfig(work);
        // The default fields have to go first; otherwise their columns would stand in the file
        // beside those of the case.
        config.clearFields();
        for (const std::string& line : c.fields) {
            config.field(line);
        }
        for (const std::string& line : c.settings) {
            config.setting(line);
        }
        // Built by hand because updateRequest puts in the entry's own cn every time, and some
        // cases need another ldapcn or none.
        Fields request = {{"quorlexdomain", Config::domain}, {"entrydn", entry.dn()}};
        bool namesCn = false;
        for (const auto& [name, value] : c.request) {
            // Set even when the value is empty, so a case with an empty ldapcn is not given the
            // entry's cn further down.
            namesCn = namesCn || name == "ldapcn";
            // Only an empty ldapcn is dropped. With {"ldapcn", ""} the request has no such field
            // at all, "Trigger*" is sent as it stands, and a case that does not mention ldapcn
            // gets the right cn.
            if (name != "ldapcn" || !value.empty()) {
                request.emplace_back(name, value);
            }
        }
        if (!namesCn) {
            request.emplace_back("ldapcn", cn);
        }
        const CgiResult result = postForm(request, config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // This holds for cases that change nothing as well: the trigger runs after an update
        // without any field to change.
        EXPECT_IN_ORDER(result.body(), {"<h2>Update Complete</h2>\n<h2>Trigger Complete</h2>\n</p><hr /><p>\n"});
        EXPECT_EQ(contents(work.file("data.csv")), replaced(c.file, cn));
    }
}

TEST(TriggerScript, RunsWithTheDataFileAfterTheChange)
{
    const WorkDir work;
    const std::string cn = uniqueName("Trigger Script");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    const CgiResult result =
        postForm(updateRequest(entry, cn, {{"givenName", "After"}}), triggerConfig(work, work.copyScript()));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"DN to be modified: ", "<h2>Update Complete</h2>\n<h2>Trigger Complete</h2>\n"});
    // The script was given one argument, the path of the data file.
    EXPECT_EQ(contents(work.file("arguments")), "1\n" + work.file("data.csv") + "\n");
    const std::string data = contents(work.file("data.csv"));
    // The surname stands between the two pieces and is left open. After the given name come the
    // empty cells for mail and telephone, hence the three commas in a row.
    EXPECT_IN_ORDER(data, {"Name,Surname,Given name,E-mail,Telephone,\n" + cn + ",", ",After,,,\n\n"});
    // The script's copy was taken while it ran, so equal contents show that the file was complete
    // before the script started.
    EXPECT_EQ(contents(work.file("copy")), data);
    EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"After"});
}

// An LDAP modify is carried out as a whole or not at all, so the refused removal of sn takes the
// change of givenName down with it. The trigger still goes ahead and reports the entry as it
// stands.
TEST(TriggerScript, RejectedChangeStillWritesTheFileAndRunsTheScript)
{
    const WorkDir work;
    const std::string cn = uniqueName("Trigger Rejected");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    // sn is required by the person class: removing it is refused.
    const CgiResult result = postForm(updateRequest(entry, cn, {{"sn", ""}, {"givenName", "After"}}),
                                      triggerConfig(work, work.copyScript()));
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Failed</h2>\nObject class violation\n<h2>Trigger Complete</h2>\n"});
    EXPECT_IN_ORDER(result.err, {"ldap_modify_s: Object class violation"});
    // The scratch person's sn is the last word of its cn: for "Trigger Rejected 12-3" that is
    // "12-3".
    const std::string sn = cn.substr(cn.rfind(' ') + 1);
    // Before and not After: the values come from the entry as read from the server, not from the
    // request.
    EXPECT_EQ(contents(work.file("data.csv")),
              "Name,Surname,Given name,E-mail,Telephone,\n" + cn + "," + sn + ",Before,,,\n\n");
    EXPECT_EQ(contents(work.file("copy")), contents(work.file("data.csv")));
    EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"Before"});
}

struct DataPathCase {
    const char* name;
    std::string path;
    std::string message;
};

// An empty data path is noticed before the change is sent, unlike a path that cannot be opened,
// which the next test covers. So the entry must keep its old value here.
TEST(TriggerScript, MissingDataFileLeavesTheEntryUnchanged)
{
    const WorkDir work;
    const DataPathCase cases[] = {
        {"no path", "", "Trigger data file not specified. "},
    };
    for (const DataPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cn = uniqueName("Trigger Path");
        const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
        Config config = triggerConfig(work, work.copyScript());
        // Replaces the path that triggerConfig has set.
        config.setting("UpdateModifyTriggerData:" + c.path);
        const CgiResult result = postForm(updateRequest(entry, cn, {{"givenName", "After"}}), config);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        // The message follows the heading directly and the page ends there, with no word of a
        // completed or failed update.
        EXPECT_IN_ORDER(result.body(), {"<h2>" + cn + "</h2>" + c.message + "</body></html>"});
        EXPECT_FALSE(exists(work.file("arguments")));
        EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"Before"});
    }
}

// The data file is opened and locked only after the change and the reading
// of the entry: one that cannot be opened leaves the change made and the
// script not run.
TEST(TriggerScript, UnwritableDataFileStopsTheTriggerAfterTheChange)
{
    const WorkDir work;
    // The parent directory is never made, so opening fails even for a user whom file permissions
    // would not stop.
    const std::string unwritable = work.file("no such directory/data.csv");
    const std::string cn = uniqueName("Trigger Path");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    Config config = triggerConfig(work, work.copyScript());
    config.setting("UpdateModifyTriggerData:" + unwritable);
    const CgiResult result = postForm(updateRequest(entry, cn, {{"givenName", "After"}}), config);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Complete</h2>\nTrigger data file could not be opened: " + unwritable +
                                    "</body></html>"});
    EXPECT_FALSE(exists(work.file("arguments")));
    // The page reports the change as complete, and the server must bear that out although the
    // trigger came to nothing.
    EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"After"});
}

// An update waiting on a hung server holds no lock: an update of another
// domain that shares the data file goes through meanwhile. The process
// limit of the second update is shorter than the hung one's wait.
TEST(TriggerScript, UpdateWaitingOnAHungServerLocksNothing)
{
    const WorkDir work;
    Peer hung(Peer::Behaviour::BindThenStall);
    Config stalled = triggerConfig(work, work.copyScript());
    // Only the first update is sent to the hanging peer. The scratch entry lives on the real
    // server, which the second update uses.
    stalled.setting("LdapPort:" + std::to_string(hung.port())).setting("LdapTimeout:1:8");
    const std::string cn = uniqueName("Trigger Hung");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    CgiRequest waiting;
    waiting.method = "POST";
    waiting.body = formBody(updateRequest(entry, cn, {{"givenName", "Waiting"}}));
    waiting.config = stalled.text();
    // Long enough for the first update to give up by itself and still write its page, which the
    // end of the test reads.
    waiting.timeLimit = std::chrono::seconds(30);
    // The first update needs a thread of its own because it must still be waiting while the second
    // one runs. The lambda refers to waiting, which is declared earlier and so outlives the
    // future; on an early return the future's destructor waits for the run to end.
    auto first = std::async(std::launch::async, [&] { return runCgi(waiting); });
    // Until the hung server has the change itself.
    for (int i = 0; i < 1000 && hung.received().find("givenName") == std::string::npos; ++i) {
        // At most 1000 rounds of 10 milliseconds, so about ten seconds before the test gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without this the second update could run before the first had got as far as its wait, and
    // the test would pass without showing anything.
    ASSERT_NE(hung.received().find("givenName"), std::string::npos);

    CgiRequest other;
    other.method = "POST";
    other.body = formBody(updateRequest(entry, cn, {{"givenName", "After"}}));
    // The same work directory gives both updates the same data file, which is what would make them
    // meet at a lock.
    other.config = triggerConfig(work, work.copyScript()).text();
    // Less than the 8 in the first update's LdapTimeout. Were the first one holding the lock while
    // it waits, this run would be stopped before getting its turn.
    other.timeLimit = std::chrono::seconds(6);
    const CgiResult result = runCgi(other);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.body(), {"<h2>Update Complete</h2>\n<h2>Trigger Complete</h2>\n"});
    EXPECT_EQ(directory().values(entry.dn(), "givenName"), std::vector<std::string>{"After"});

    // Collected only now, since get blocks until the first update has ended; calling it earlier
    // would put the two updates one after the other.
    const CgiResult timedOut = first.get();
    ASSERT_TRUE(timedOut.exitedWith(0)) << timedOut;
    // Shows that the first update really ran into its timeout and did not end early for some other
    // reason, which would have left the way free for the second.
    EXPECT_IN_ORDER(timedOut.body(), {"<h2>Update Failed</h2>\nTimed out\n"});
}

} // namespace
} // namespace quorlex::test
