// A FastCGI worker reads through the directory connection an earlier
// request left open for the same read identity: every request still gets
// exactly the answer of a CGI run (no request sees another identity's
// results, a change never goes over a kept connection), a directory
// restarted between two requests costs no request, and an idle
// connection is closed after LdapIdleClose.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Config.h"
#include "Expect.h"
#include "FastCgiWorker.h"
#include "Slapd.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

Slapd& server()
{
    static Slapd* shared = [] {
        auto* made = new Slapd("kept");
        EXPECT_TRUE(made->configure({}));
        EXPECT_TRUE(made->start());
        return made;
    }();
    return *shared;
}

// One domain per read identity, all on the test's own server.
std::string domains(const std::string& extra = "")
{
    const auto section = [&](const std::string& name, const std::vector<std::string>& lines) {
        Config config(server().directory());
        for (const std::string& line : lines) {
            config.setting(line);
        }
        config.setting("UpdatePassword:F");
        if (!extra.empty()) {
            config.setting(extra);
        }
        std::string text = config.text();
        text.erase(0, text.find("START:"));
        return "START:" + name + text.substr(text.find('\n'));
    };
    const std::string head = Config(server().directory()).text();
    return head.substr(0, head.find("START:")) + section("anonymous", {}) +
           section("limited", {"ReadPassword:T", "ReadBindDn:cn=limited,dc=example,dc=org", "ReadBindPw:limitedpw"}) +
           section("reader", {"ReadPassword:T", "ReadBindDn:cn=reader,dc=example,dc=org", "ReadBindPw:readerpw"}) +
           section("wrongpw", {"ReadPassword:T", "ReadBindDn:cn=reader,dc=example,dc=org", "ReadBindPw:nottheone"}) +
           section("html5", {"PageType:Html5", "ReadPassword:T", "ReadBindDn:cn=limited,dc=example,dc=org",
                             "ReadBindPw:limitedpw"});
}

class ConfigFile {
public:
    explicit ConfigFile(const std::string& text)
        : path_("/tmp/quorlex-kept-" + std::to_string(getpid()) + "-" + std::to_string(++count_) + ".conf")
    {
        std::ofstream(path_) << text;
    }
    ~ConfigFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    static inline int count_ = 0;
    std::string path_;
};

CgiRequest request(const Fields& fields, const ConfigFile& file, bool post = false)
{
    CgiRequest made;
    if (post) {
        made.method = "POST";
        made.body = formBody(fields);
    } else {
        made.query = formBody(fields);
    }
    made.configPath = file.path();
    return made;
}

CgiRequest search(const std::string& domain, const std::string& surname, const ConfigFile& file)
{
    return request({{"quorlexdomain", domain}, {"selectoption", "surname"}, {"searchfor", surname}}, file);
}

std::size_t count(const std::string& text, const std::string& word)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++found;
    }
    return found;
}

// The server's log once it has stopped growing: slapd writes a
// connection's lines on threads of its own, so under load the lines of the
// previous request (its CGI twin's included) may still be on their way.
std::string settledLog()
{
    std::string log = server().log();
    for (int wait = 0; wait < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::string again = server().log();
        if (again.size() == log.size()) {
            break;
        }
        log = std::move(again);
    }
    return log;
}

// The request on the worker; the connections the server accepted for it.
std::size_t runCounting(FastCgiWorker& worker, const CgiRequest& sent, CgiResult& result)
{
    const std::size_t before = settledLog().size();
    result = worker.run(sent);
    return count(settledLog().substr(before), "ACCEPT from");
}

TEST(KeptConnection, IdentitiesDomainsAndChangesAlternatingOnOneWorkerAnswerAsCgiRuns)
{
    const ConfigFile file(domains());
    const std::string person = "cn=John Smith,ou=People,dc=example,dc=org";
    const CgiRequest change = request(
        {{"quorlexdomain", "anonymous"}, {"entrydn", person}, {"ldapcn", "John Smith"}, {"description", "kept"}},
        file, true);
    struct Step {
        CgiRequest request;
        bool read;
    };
    // Twice round: the second time every read finds its identity's
    // connection kept; the limited identity's size limit and the refused
    // password show whose connection a request got.
    std::vector<Step> steps;
    for (int round = 0; round < 2; ++round) {
        steps.push_back({search("anonymous", "*", file), true});
        steps.push_back({search("limited", "*", file), true});
        steps.push_back({search("reader", "Smith*", file), true});
        steps.push_back({change, false});
        steps.push_back({search("wrongpw", "Smith*", file), false});
        steps.push_back({search("html5", "*", file), true});
        steps.push_back({request({{"quorlexdomain", "reader"}, {"info", person}}, file), true});
        steps.push_back({request({{"quorlexdomain", "limited"}, {"vcard", person}}, file), true});
    }
    FastCgiWorker worker;
    std::size_t reusedReads = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        CgiResult fastCgi;
        const std::size_t accepted = runCounting(worker, steps[i].request, fastCgi);
        const CgiResult cgi = runCgi(steps[i].request);
        EXPECT_TRUE(fastCgi.exitedWith(cgi.exitStatus)) << fastCgi;
        EXPECT_EQ(fastCgi.out, cgi.out);
        EXPECT_EQ(fastCgi.err, cgi.err);
        if (!steps[i].read) {
            EXPECT_EQ(accepted, 1u) << "a change or a refused bind on a connection of its own";
        } else if (i >= steps.size() / 2) {
            reusedReads += accepted == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(reusedReads, 6u) << "every read of the second round on a kept connection";
    EXPECT_EQ(worker.stop(), 0);
}

TEST(KeptConnection, ADirectoryRestartedBetweenTwoRequestsCostsNoRequest)
{
    const ConfigFile file(domains());
    FastCgiWorker worker;
    for (const char* domain : {"anonymous", "limited"}) {
        SCOPED_TRACE(domain);
        const CgiRequest sent = search(domain, "Smith*", file);
        const CgiResult first = worker.run(sent);
        server().stop();
        ASSERT_TRUE(server().start());
        const CgiResult second = worker.run(sent);
        const CgiResult cgi = runCgi(sent);
        EXPECT_TRUE(second.exitedWith(0)) << second;
        EXPECT_EQ(second.out, first.out);
        EXPECT_EQ(second.out, cgi.out);
        EXPECT_EQ(second.err, cgi.err);
        EXPECT_IN_ORDER(second.out, {"John Smith"});
    }
    EXPECT_EQ(worker.stop(), 0);
}

TEST(KeptConnection, AnIdleConnectionIsClosedAfterItsBound)
{
    const ConfigFile file(domains("LdapIdleClose:1"));
    FastCgiWorker worker;
    const std::size_t before = server().log().size();
    const CgiResult result = worker.run(search("reader", "Smith*", file));
    EXPECT_IN_ORDER(result.out, {"John Smith"});
    std::smatch accepted;
    const std::string window = server().log().substr(before);
    ASSERT_TRUE(std::regex_search(window, accepted, std::regex("(conn=[0-9]+ fd=[0-9]+) ACCEPT")));
    const std::string closed = accepted[1].str() + " closed";
    // The worker waits for its next request meanwhile; the server sees the
    // connection end without one. The loop only guards against a hang.
    bool seen = false;
    for (int i = 0; i < 600 && !seen; ++i) {
        seen = server().log().find(closed, before) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen) << closed << " not in the server's log:\n" << window;
    EXPECT_TRUE(worker.running());
    EXPECT_EQ(worker.stop(), 0);
}

} // namespace
} // namespace quorlex::test
