// The program as a FastCGI worker that serves request after request: each
// request of a sequence on one worker gets exactly the response, error log
// and directory change of a CGI run of the same request; the worker
// survives clients that go away, ends after the request in progress on
// SIGTERM, and does not grow.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "FastCgiWorker.h"
#include "Peer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

CgiRequest getRequest(const Fields& fields, const std::string& config)
{
    CgiRequest request;
    request.query = formBody(fields);
    request.config = config;
    return request;
}

CgiRequest postRequest(const Fields& fields, const std::string& config)
{
    CgiRequest request;
    request.method = "POST";
    request.body = formBody(fields);
    request.config = config;
    return request;
}

// The standard configuration's section under another domain name.
std::string section(const std::string& domain, const Config& config)
{
    std::string text = config.text();
    text.erase(0, text.find("START:"));
    return "START:" + domain + text.substr(text.find('\n'));
}

CgiRequest searchRequest(const std::string& domain, const std::string& surname, const std::string& config)
{
    return getRequest({{"quorlexdomain", domain}, {"selectoption", "surname"}, {"searchfor", surname}}, config);
}

// A step of a sequence: the request, and what to do before it is sent.
struct Step {
    CgiRequest request;
    std::function<void()> before;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

// The request with its configuration text in a file of its own, so that
// two runs of it name the same file.
class OnDisk {
public:
    explicit OnDisk(const CgiRequest& request) : request_(request)
    {
        if (request.config) {
            path_ = "/tmp/quorlex-fcgi-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_) + ".conf";
            std::ofstream(path_) << *request.config;
            request_.config.reset();
            request_.configPath = path_;
        }
    }
    ~OnDisk()
    {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    const CgiRequest& request() const { return request_; }

private:
    static inline int count_ = 0;
    CgiRequest request_;
    std::string path_;
};

// Every step on the one worker, then the same step as a CGI run: the same
// exit status, bytes and error log.
void expectLikeCgi(FastCgiWorker& worker, const SequenceCase& sequence)
{
    SCOPED_TRACE(sequence.name);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const Step& step = sequence.steps[i];
        if (step.before) {
            step.before();
        }
        const OnDisk request(step.request);
        const CgiResult fastCgi = worker.run(request.request());
        const CgiResult cgi = runCgi(request.request());
        EXPECT_TRUE(fastCgi.exitedWith(cgi.exitStatus)) << fastCgi;
        EXPECT_EQ(fastCgi.out, cgi.out);
        EXPECT_EQ(fastCgi.err, cgi.err);
    }
    EXPECT_TRUE(worker.running());
}

TEST(FastCgi, RequestSequencesOnOneWorkerAnswerAsCgiRunsDo)
{
    const std::string cn = uniqueName("Fcgi Sequence");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"givenName", "Before"}});
    const std::string surname = cn.substr(cn.rfind(' ') + 1);

    Config alpha;
    alpha.setting("OrgName:Alpha Org").setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street");
    Config beta;
    beta.setting("OrgName:Beta Org").setting("PageType:WmlMinimal").setting("DisplayVcard:F");
    beta.setting("UrlReturnLink:index.html").setting("WebServer:www.example.org").setting("WebServerPort:8081");
    const std::string twoDomains = alpha.text() + section("beta", beta);

    Config updates;
    updates.setting("UpdatePassword:F");
    const Fields modify = {{"quorlexdomain", "test"}, {"entrydn", entry.dn()}, {"ldapcn", cn},
                           {"givenName", "After"}};

    const std::string large(900 * 1024, 'x');
    const std::string editedPath = "/tmp/quorlex-fcgi-edited-" + std::to_string(getpid()) + ".conf";
    auto writeEdited = [editedPath](const std::string& org) {
        return [editedPath, org] { std::ofstream(editedPath) << config({"OrgName:" + org}); };
    };
    CgiRequest edited = searchRequest("test", surname, "");
    edited.config.reset();
    edited.configPath = editedPath;

    CgiRequest missingFile = searchRequest("test", surname, "");
    missingFile.config.reset();
    missingFile.configPath = "/nonexistent/quorlex.conf";

    CgiRequest tooLarge = postRequest({{"quorlexdomain", "test"}, {"pad", std::string(2 * 1024 * 1024, 'p')}}, "");
    tooLarge.config = Config().text();

    const SequenceCase sequences[] = {
        {"two domains with different settings, alternating",
         {{searchRequest("test", surname, twoDomains), {}},
          {searchRequest("beta", surname, twoDomains), {}},
          {searchRequest("test", surname, twoDomains), {}},
          {searchRequest("beta", surname, twoDomains), {}}}},
        {"configuration errors, then a good request",
         {{missingFile, {}},
          {searchRequest("nonesuch", surname, Config().text()), {}},
          {getRequest({{"searchfor", "x"}}, Config().text()), {}},
          {searchRequest("test", surname, Config().text()), {}}}},
        {"a modify after a search",
         {{searchRequest("test", surname, updates.text()), {}},
          {postRequest(modify, updates.text()), {}},
          {searchRequest("test", surname, updates.text()), {}}}},
        {"a large POST and a refused one, then a small GET",
         {{postRequest({{"quorlexdomain", "test"}, {"selectoption", "surname"}, {"searchfor", surname},
                        {"pad", large}},
                       Config().text()),
           {}},
          {tooLarge, {}},
          {searchRequest("test", surname, Config().text()), {}}}},
        {"the configuration file edited between two requests",
         {{edited, writeEdited("First Org")}, {edited, writeEdited("Second Org")}}},
    };
    FastCgiWorker worker;
    for (const SequenceCase& sequence : sequences) {
        expectLikeCgi(worker, sequence);
    }
    std::remove(editedPath.c_str());
    EXPECT_EQ(Directory::fixture().values(entry.dn(), "givenName"), std::vector<std::string>{"After"});
    EXPECT_EQ(worker.stop(), 0);
}

// A request that waits for a directory server that never answers after
// the bind: its page comes when the domain's bound runs out.
CgiRequest stalledSearch(const Peer& peer)
{
    Config config;
    config.setting("LdapPort:" + std::to_string(peer.port())).setting("LdapTimeout:1");
    return searchRequest("test", "Smith", config.text());
}

TEST(FastCgi, AClientThatGoesAwayLeavesTheWorkerServingTheNext)
{
    const Peer stalling(Peer::Behaviour::BindThenStall);
    FastCgiWorker worker;
    // The client sends the request and is gone before the page is written.
    const OnDisk abandoned(stalledSearch(stalling));
    const ProcessResult gone = [&] {
        ProcessCommand command;
        command.argv = {"cgi-fcgi", "-bind", "-connect", worker.socketPath()};
        command.environment = cgiEnvironment(abandoned.request(), abandoned.request().configPath);
        command.timeLimit = std::chrono::milliseconds(300);
        return runProcess(command);
    }();
    EXPECT_TRUE(gone.timedOut);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(worker.running());
    const CgiRequest next = searchRequest("test", "Smith", Config().text());
    const CgiResult served = worker.run(next);
    EXPECT_EQ(served.out, runCgi(next).out);
    EXPECT_IN_ORDER(served.out, {"Number of matches:", "</body></html>"});
    EXPECT_EQ(worker.stop(), 0);
}

// SIGHUP too: spawn-fcgi does not start a worker again that a hang-up
// killed.
TEST(FastCgi, SigtermAndSighupEndTheWorkerAfterTheRequestInProgress)
{
    for (const int stop : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stop == SIGTERM ? "SIGTERM" : "SIGHUP");
        const Peer stalling(Peer::Behaviour::BindThenStall);
        FastCgiWorker worker;
        const OnDisk slow(stalledSearch(stalling));
        std::future<CgiResult> inProgress = std::async(std::launch::async, [&] { return worker.run(slow.request()); });
        // The worker reaches the directory only inside the request: once the
        // peer has the connection, the request is in progress, however slowly
        // a loaded machine got there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (stalling.connections() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(stalling.connections(), 1) << "the request never reached the directory";
        kill(worker.pid(), stop);
        const CgiResult result = inProgress.get();
        EXPECT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {"There has been a LDAP search error", "</body></html>"});
        EXPECT_EQ(result.out, runCgi(slow.request()).out);
        EXPECT_EQ(worker.stop(), 0);

        FastCgiWorker idle;
        ASSERT_TRUE(idle.run(searchRequest("test", "Smith", Config().text())).exitedWith(0));
        kill(idle.pid(), stop);
        EXPECT_EQ(idle.stop(std::chrono::milliseconds(5000)), 0) << "an idle worker ends at once";
    }
}

// The worker's address space is capped a little above what it holds, and a
// request with a body of 1 MiB needs more: that request ends with the
// out-of-memory answer, and the next one is served as a CGI run serves it.
TEST(FastCgi, ARequestThatRunsOutOfMemoryLeavesTheWorkerServingTheNext)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer needs an address space without a cap";
#endif
    FastCgiWorker worker;
    const CgiRequest small = searchRequest("test", "Smith", Config().text());
    const OnDisk next(small);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(worker.run(next.request()).exitedWith(0));
    }
    long size = 0;
    {
        std::ifstream status("/proc/" + std::to_string(worker.pid()) + "/status");
        for (std::string word; status >> word;) {
            if (word == "VmSize:") {
                status >> size;
            }
        }
    }
    ASSERT_GT(size, 0);
    const rlimit cap{static_cast<rlim_t>(size + 1536) * 1024, RLIM_INFINITY};
    ASSERT_EQ(prlimit(worker.pid(), RLIMIT_AS, &cap, nullptr), 0);
    const OnDisk large(postRequest({{"quorlexdomain", "test"}, {"pad", std::string(1024 * 1024 - 64, 'p')}},
                                   Config().text()));
    const CgiResult exhausted = worker.run(large.request());
    EXPECT_NE(exhausted.out.find("Out of memory!\n"), std::string::npos) << exhausted;
    const rlimit uncapped{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(worker.pid(), RLIMIT_AS, &uncapped, nullptr), 0);
    ASSERT_TRUE(worker.running());
    const CgiResult served = worker.run(next.request());
    EXPECT_TRUE(served.exitedWith(0)) << served;
    EXPECT_EQ(served.out, runCgi(next.request()).out);
    EXPECT_EQ(worker.stop(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A generous bound on what many requests may add to the resident size:
// anything kept per request would add up to far more.
TEST(FastCgi, ManyRequestsLeaveTheResidentSizeWhereTheFirstOnesLeftIt)
{
    if (kSanitized) {
        GTEST_SKIP() << "the sanitizer's quarantine keeps freed memory resident";
    }
    FastCgiWorker worker;
    const std::string text = Config().setting("DisplayMapURL:T:T:maps.google.com/:Map:c:postalCode:st:l:street").text();
    const std::vector<CgiRequest> mix = {
        searchRequest("test", "Smith", text),
        getRequest({{"quorlexdomain", "test"}, {"info", "John Smith"}}, text),
        getRequest({{"quorlexdomain", "test"}, {"vcard", "John Smith"}}, text),
        searchRequest("nonesuch", "Smith", text),
        postRequest({{"quorlexdomain", "test"}, {"selectoption", "surname"}, {"searchfor", std::string(200000, 'S')}},
                    text),
    };
    auto serve = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            for (const CgiRequest& request : mix) {
                ASSERT_TRUE(worker.run(request).exitedWith(0));
            }
        }
    };
    serve(10);
    const long settled = worker.residentKilobytes();
    serve(100);
    const long after = worker.residentKilobytes();
    EXPECT_LT(after - settled, 2048) << "resident " << settled << " kB after 50 requests, " << after
                                     << " kB after 550";
    EXPECT_EQ(worker.stop(), 0);
}

} // namespace
} // namespace quorlex::test
