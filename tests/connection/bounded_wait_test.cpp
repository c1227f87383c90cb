// Bounded waits on the directory: servers that never answer, answer
// garbage or stall after the bind end every action with its failure page
// and exit status 0. The process limit of each run is the check that the
// wait ended (a run past it fails the test); no run measures time.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Expect.h"
#include "Peer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// LdapTimeout:1 bounds every wait at a second; with the start-up of the
// program this leaves a wide margin below the limit.
constexpr std::chrono::milliseconds kProcessLimit{8000};

struct ActionCase {
    const char* name;
    const char* pageType;
    std::string method;
    Fields request;
};

// The search of the full result page.
ActionCase extraPageSearch()
{
    return {"search", "HtmlExtra", "GET", {{"selectoption", "surname"}, {"searchfor", "Smith"}}};
}

// Every action that opens a directory session, on each page type on which it
// writes its reports (the vCard has no page type of its own).
std::vector<ActionCase> actions()
{
    const std::string dn = "cn=John Smith,ou=People,dc=example,dc=org";
    std::vector<ActionCase> list;
    list.push_back({"vcard", "HtmlExtra", "GET", {{"vcard", "John Smith"}}});
    for (const char* pageType : {"HtmlExtra", "HtmlMinimal", "WmlMinimal"}) {
        ActionCase search = extraPageSearch();
        search.pageType = pageType;
        list.push_back(search);
        list.push_back({"information", pageType, "GET", {{"info", "John Smith"}}});
        list.push_back({"modify form", pageType, "GET", {{"createupdateform", "John Smith"}}});
        list.push_back({"update", pageType, "POST",
                        {{"sn", "Smith"}, {"updatepassword", "adminpw"}, {"entrydn", dn}, {"ldapcn", "John Smith"}}});
        list.push_back({"addition", pageType, "POST",
                        {{"adddn", "x"}, {"addpassword", "adminpw"}, {"fullname", "Never Added"}, {"surname", "Added"}}});
        list.push_back({"deletion", pageType, "POST", {{"deletepassword", "adminpw"}, {"delentry", dn}}});
    }
    return list;
}

using Environment = std::vector<std::pair<std::string, std::string>>;

CgiResult run(const ActionCase& action, const std::string& port, const std::string& extraSetting,
             const Environment& environment = {}, std::chrono::milliseconds limit = kProcessLimit)
{
    Config config;
    config.setting("LdapPort:" + port).setting(std::string("PageType:") + action.pageType);
    config.setting("DeleteEntry:T").setting("AddAttribute:fullname:cn:T").setting("AddAttribute:surname:sn:T");
    config.setting("DefineAddDn:cn").setting("ObjectClass:inetOrgPerson");
    if (!extraSetting.empty()) {
        config.setting(extraSetting);
    }
    CgiRequest request;
    request.method = action.method;
    Fields fields = {{"quorlexdomain", Config::domain}};
    fields.insert(fields.end(), action.request.begin(), action.request.end());
    (action.method == "GET" ? request.query : request.body) = formBody(fields);
    request.config = config.text();
    request.timeLimit = limit;
    request.environment = environment;
    return runCgi(request);
}

// The end of the page the action writes on its page type.
std::string pageEnd(const ActionCase& action)
{
    if (std::string(action.name) == "vcard") {
        return "";
    }
    return std::string(action.pageType) == "WmlMinimal" ? "</card>\n</wml>\n" : "</body></html>";
}

const char* const kNotice = "Please notify <a href=\"mailto:webmaster@example.org\">webmaster</a><p>\n";

// What the page says when the bind or the operation failed, on the page
// types whose reports name it, and the end of the page.
std::vector<std::string> failurePage(const ActionCase& action, bool atBind, const std::string& libraryText)
{
    const std::string name = action.name;
    const std::string pageType = action.pageType;
    const bool lookup = name == "search" || name == "information" || name == "vcard" || name == "modify form";
    std::vector<std::string> page;
    if (pageType == "WmlMinimal") {
        page = {};
    } else if (name == "vcard") {
        // The card's body: the reports have no page around them.
        page = {atBind ? "\nUnable to bind with LDAP server 127.0.0.1" : "\nThere has been a LDAP search error"};
    } else if (atBind && lookup && pageType == "HtmlMinimal") {
        page = {"Unable to bind to server 127.0.0.1\n"};
    } else if (atBind) {
        page = {std::string("Unable to bind with LDAP server 127.0.0.1</p>\n") + kNotice};
        if (name == "update" || name == "addition") {
            page.back() += libraryText + "\n";
        }
    } else if (lookup) {
        page = {pageType == "HtmlExtra" ? "There has been a LDAP search error</p>\n" + libraryText + "\n<p>\n"
                                        : "Search error\n"};
    } else if (name == "update") {
        page = {pageType == "HtmlExtra" ? "<h2>Update Failed</h2>\n" + libraryText + "\n" : "Update Failed\n"};
    } else if (name == "addition") {
        page = {"<h2>Entry addition failed</h2>\n" + libraryText + "\n"};
    } else {
        page = {(pageType == "HtmlExtra" ? "<h2>Delete failed</h2>\n" : "Delete failed\n") + libraryText + "\n"};
    }
    page.push_back(pageEnd(action));
    return page;
}

std::string operationCall(const ActionCase& action)
{
    const std::string name = action.name;
    if (name == "update") {
        return "ldap_modify_s";
    }
    if (name == "addition") {
        return "ldap_add_s";
    }
    if (name == "deletion") {
        return "ldap_delete_s";
    }
    return "ldap_search";
}

struct PeerCase {
    const char* name;
    Peer::Behaviour behaviour;
    bool failsAtBind;
    const char* libraryText;
    const char* bindDiagnostic; // for a failure at the bind
};

TEST(BoundedWait, MisbehavingServersEndEveryActionWithItsFailurePage)
{
    const std::vector<PeerCase> peers = {
        {"accepts and never answers", Peer::Behaviour::Silent, true, "Timed out", "ldap_bind: Timed out (-5)\n"},
        {"answers garbage", Peer::Behaviour::Garbage, true, "Can't contact LDAP server",
         "ldap_bind: Can't contact LDAP server (-1)\n"},
        {"connection never completes", Peer::Behaviour::FullQueue, true, "Can't contact LDAP server", "ldap_bind: Can't contact LDAP server (-1)\n"},
        {"answers the bind, then stalls", Peer::Behaviour::BindThenStall, false, "Timed out", nullptr},
        {"answers the bind, then drips a huge answer", Peer::Behaviour::BindThenDrip, false, "Timed out", nullptr},
    };
    const std::vector<ActionCase> all = actions();
    for (const PeerCase& peerCase : peers) {
        Peer peer(peerCase.behaviour);
        // The runs wait at the same time, so the table takes seconds.
        std::vector<std::future<CgiResult>> runs;
        for (const ActionCase& action : all) {
            runs.push_back(std::async(std::launch::async, [&action, &peer] {
                return run(action, std::to_string(peer.port()), "LdapTimeout:1");
            }));
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const ActionCase& action = all[i];
            SCOPED_TRACE(std::string(peerCase.name) + ", " + action.name + " on " + action.pageType);
            const CgiResult result = runs[i].get();
            ASSERT_TRUE(result.exitedWith(0)) << result;
            EXPECT_IN_ORDER(result.out, failurePage(action, peerCase.failsAtBind, peerCase.libraryText)) << result;
            EXPECT_TRUE(lacks(result.out, "Complete"));
            EXPECT_TRUE(lacks(result.out, "Deleted"));
            if (peerCase.failsAtBind) {
                EXPECT_IN_ORDER(result.err, {peerCase.bindDiagnostic});
            } else if (std::string(action.pageType) == "HtmlExtra" || operationCall(action) != "ldap_search") {
                // A failed search is logged from full result pages only.
                EXPECT_IN_ORDER(result.err, {operationCall(action) + ": Timed out (-5)\n"});
            }
        }
    }
}

// A server that sends a byte of its answer every five seconds does not
// extend the bound of twelve seconds, counted from the sending of the
// operation: every action ends with its failure page before the process
// limit, on every page type.
TEST(BoundedWait, AnAnswerTricklingInEndsWithinTheOperationBound)
{
    Peer peer(Peer::Behaviour::BindThenSlowDrip);
    std::vector<ActionCase> all = actions();
    ActionCase html5 = extraPageSearch();
    html5.pageType = "Html5";
    all.push_back(html5);
    std::vector<std::future<CgiResult>> runs;
    for (const ActionCase& action : all) {
        runs.push_back(std::async(std::launch::async, [&action, &peer] {
            return run(action, std::to_string(peer.port()), "LdapTimeout:1:12", {}, std::chrono::seconds(22));
        }));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ActionCase& action = all[i];
        SCOPED_TRACE(std::string(action.name) + " on " + action.pageType);
        const CgiResult result = runs[i].get();
        ASSERT_TRUE(result.exitedWith(0)) << result;
        if (std::string(action.pageType) == "Html5") {
            EXPECT_IN_ORDER(result.out, {"Status: 502 Bad Gateway\n", "</html>"});
        } else {
            EXPECT_IN_ORDER(result.out, failurePage(action, false, "Timed out")) << result;
        }
    }
}

TEST(BoundedWait, NothingListeningFailsAtTheBindOnEveryAction)
{
    const std::string port = std::to_string(closedPort());
    for (const ActionCase& action : actions()) {
        SCOPED_TRACE(std::string(action.name) + " on " + action.pageType);
        const CgiResult result = run(action, port, "");
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, failurePage(action, true, "Can't contact LDAP server"));
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Can't contact LDAP server (-1)\n"});
    }
}

// A client library configuration file (ldap.conf syntax) for one test.
class LdapConf {
public:
    explicit LdapConf(const std::string& text)
    {
        char name[] = "/tmp/quorlex-ldap-conf-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        (void)!write(fd, text.data(), text.size());
        close(fd);
    }
    ~LdapConf() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The domain's LdapTimeout, else the library's own configuration, else the
// built-in bounds. A silent server would keep the search for the built-in
// 30 seconds, past the process limit, unless the bound in use is shorter.
TEST(BoundedWait, LibraryConfigurationBoundsApplyUnlessTheDomainSetsItsOwn)
{
    Peer silent(Peer::Behaviour::Silent);
    const ActionCase search = extraPageSearch();
    const std::string port = std::to_string(silent.port());
    const std::vector<std::string> timedOut = {"Unable to bind with LDAP server 127.0.0.1</p>\n", "</body></html>"};
    {
        SCOPED_TRACE("TIMEOUT in ldap.conf, no LdapTimeout");
        const LdapConf conf("TIMEOUT 1\n");
        const CgiResult result = run(search, port, "", {{"LDAPCONF", conf.path()}});
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, timedOut);
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Timed out (-5)\n"});
    }
    {
        SCOPED_TRACE("TIMEOUT in the user's ldaprc, no LdapTimeout");
        const LdapConf rc("TIMEOUT 1\n");
        const std::size_t slash = rc.path().rfind('/');
        const CgiResult result =
            run(search, port, "", {{"HOME", rc.path().substr(0, slash)}, {"LDAPRC", rc.path().substr(slash + 1)}});
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Timed out (-5)\n"});
    }
    {
        SCOPED_TRACE("LdapTimeout over a longer TIMEOUT in ldap.conf");
        const LdapConf conf("TIMEOUT 60\nNETWORK_TIMEOUT 60\n");
        const CgiResult result = run(search, port, "LdapTimeout:1", {{"LDAPCONF", conf.path()}});
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, timedOut);
    }
    {
        SCOPED_TRACE("LdapTimeout with a second value for the operations");
        const CgiResult result = run(search, port, "LdapTimeout:60:1");
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Timed out (-5)\n"});
    }
}

// A connection that never completes is given up after NETWORK_TIMEOUT of
// ldap.conf, and without any setting after the built-in 10 seconds (the
// kernel alone would wait for minutes).
TEST(BoundedWait, ConnectingIsBoundedByTheLibraryConfigurationAndByDefault)
{
    Peer queue(Peer::Behaviour::FullQueue);
    const ActionCase search = extraPageSearch();
    const std::string port = std::to_string(queue.port());
    const std::vector<std::string> unreachable = {"Unable to bind with LDAP server 127.0.0.1</p>\n", "</body></html>"};
    auto byConf = std::async(std::launch::async, [&] {
        const LdapConf conf("NETWORK_TIMEOUT 1\n");
        return run(search, port, "", {{"LDAPCONF", conf.path()}});
    });
    auto byDefault = std::async(std::launch::async, [&] { return run(search, port, "", {}, std::chrono::seconds(25)); });
    for (auto* future : {&byConf, &byDefault}) {
        const CgiResult result = future->get();
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, unreachable);
        EXPECT_IN_ORDER(result.err, {"ldap_bind: Can't contact LDAP server (-1)\n"});
    }
}

} // namespace
} // namespace quorlex::test
