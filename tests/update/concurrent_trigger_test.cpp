// Updates at the same moment through a real web server: every trigger
// script run finds in the data file exactly one update's heading and lines,
// and the data of every update reaches a run of its own.

#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "WebServer.h"

namespace quorlex::test {
namespace {

constexpr int kUpdates = 24;
const char* const kHeading = "Name,Surname,Given name,\n";

// Copies (or moves, as a spooling script would) the file it is given to a
// fresh file of its own, so that every run's data stays for the test to read.
std::string keepingScript(const WorkDir& work, const char* command)
{
    mkdir(work.file("copies").c_str(), 0755);
    const std::string script = work.file("keep-each.sh");
    std::ofstream(script) << "#!/bin/sh\n" << command << " \"$1\" \"$(mktemp '" << work.file("copies")
                          << "/run.XXXXXX')\"\n";
    chmod(script.c_str(), 0755);
    return script;
}

std::vector<std::string> copiedRuns(const WorkDir& work)
{
    std::vector<std::string> runs;
    DIR* directory = opendir(work.file("copies").c_str());
    if (directory == nullptr) {
        return runs;
    }
    while (const dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') {
            runs.push_back(contents(work.file("copies/") + entry->d_name));
        }
    }
    closedir(directory);
    std::sort(runs.begin(), runs.end());
    return runs;
}

struct ConcurrencyCase {
    const char* name;
    bool oneEntry;       // every update changes the same entry
    const char* command; // what the script does with the file: cp or mv
};

TEST(ConcurrentUpdates, EveryTriggerRunHoldsExactlyItsOwnUpdatesData)
{
    const ConcurrencyCase cases[] = {
        {"each update with its own entry", false, "cp"},
        {"all updates on one entry", true, "cp"},
        // An update waiting for the lock must not write into the file the
        // script moved away, but into the one the path names afterwards.
        {"a script that moves the file away", false, "mv"},
    };
    for (const ConcurrencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkDir work;
        Config config;
        config.setting("UpdatePassword:F")
            .setting("UpdateModifyTrigger:T")
            .setting("UpdateModifyTriggerData:" + work.file("data.csv"))
            .setting("UpdateModifyTriggerScript:" + keepingScript(work, c.command))
            .clearFields()
            .field("field:cn:F:F:Name:name:T:T:F:30:0::T")
            .field("field:sn:F:F:Surname:surname:T:T:F:30:0::T")
            .field("field:givenName:F:F:Given name:given:T:T:T:30:0::T");
        const WebServer server(config.text());

        std::vector<ScratchEntry> entries;
        std::vector<std::string> cns;
        for (int i = 0; i < (c.oneEntry ? 1 : kUpdates); ++i) {
            cns.push_back(uniqueName("Concurrent"));
            entries.push_back(ScratchEntry::person(cns.back()));
        }
        std::vector<std::string> expected; // each run's file, sorted
        std::vector<std::string> bodies;
        for (int i = 0; i < kUpdates; ++i) {
            const std::size_t e = c.oneEntry ? 0 : static_cast<std::size_t>(i);
            const std::string given = "Given " + std::to_string(i);
            const std::string sn = cns[e].substr(cns[e].rfind(' ') + 1);
            bodies.push_back(formBody({{"quorlexdomain", Config::domain},
                                       {"givenName", given},
                                       {"entrydn", entries[e].dn()},
                                       {"ldapcn", cns[e]}}));
            expected.push_back(kHeading + cns[e] + "," + sn + "," + given + ",\n\n");
        }
        std::sort(expected.begin(), expected.end());

        std::vector<HttpResponse> responses(kUpdates);
        std::vector<std::thread> clients;
        for (int i = 0; i < kUpdates; ++i) {
            clients.emplace_back([&, i] { responses[i] = server.post(bodies[i]); });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        for (const HttpResponse& response : responses) {
            ASSERT_EQ(response.status, 200) << response.headers << response.body << server.programErrors();
            EXPECT_IN_ORDER(response.body, {"<h2>Update Complete</h2>\n<h2>Trigger Complete</h2>\n"});
        }
        const std::vector<std::string> runs = copiedRuns(work);
        if (!c.oneEntry) {
            EXPECT_EQ(runs, expected);
            continue;
        }
        // The entry is read again outside the lock, so a run may hold the
        // change of an update made after its own: still one update's
        // heading and line, and a run for every update.
        ASSERT_EQ(runs.size(), expected.size());
        for (const std::string& run : runs) {
            EXPECT_NE(std::find(expected.begin(), expected.end(), run), expected.end()) << run;
        }
    }
}

} // namespace
} // namespace quorlex::test
