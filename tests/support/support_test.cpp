// The parts of the test support library whose faults would hide faults of
// the program: process time limits and output capture, form encoding,
// response splitting, order checks and LDIF values.
#include "CgiRun.h"
#include "Directory.h"
#include "Expect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quorlex::test {
namespace {

// The shell starts sleep in the background, and sleep inherits the output stream. Killing the
// shell alone would leave that stream open, and a reader waiting for its end could sit there for
// 30 seconds. The bound of 5 seconds lies well between the 300 ms limit and those 30 seconds, so a
// slow machine passes and a surviving sleep does not.
TEST(Process, HungChildIsKilledAtTheTimeLimit) {
    ProcessCommand command;
    command.argv = {"sh", "-c", "echo started; sleep 30 & wait"};
    command.environment = {"PATH=/usr/bin:/bin"};
    command.timeLimit = std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = runProcess(command);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ("started\n", result.out);
}

TEST(Process, ChildGetsInputAndOnlyTheGivenEnvironment) {
    ProcessCommand command;
    command.argv = {"sh", "-c", "cat; env | sort >&2; exit 3"};
    command.environment = {"PATH=/usr/bin:/bin", "ONLY=this"};
    // 200000 bytes are more than a Linux pipe holds by default (65536), so cat stalls until its
    // output is read. A runner that wrote the whole input before reading anything would hang here.
    command.input = std::string(200000, 'x');
    ProcessResult result = runProcess(command);
    EXPECT_TRUE(result.exitedWith(3)) << result;
    EXPECT_EQ(command.input, result.out);
    // The sort in the child fixes the order. Fragments are checked instead of the whole text
    // because a shell may add variables of its own, such as PWD.
    EXPECT_IN_ORDER(result.err, {"ONLY=this\n", "PATH=/usr/bin:/bin\n"});
    EXPECT_EQ(std::string::npos, result.err.find("HOME="));
}

// 127 is the shell's own status for a command it cannot find; a failed start has to look the same
// and name the path.
TEST(Process, MissingProgramExitsWith127) {
    ProcessCommand command;
    command.argv = {"/nonexistent/quorlex.cgi"};
    ProcessResult result = runProcess(command);
    EXPECT_TRUE(result.exitedWith(127));
    EXPECT_NE(std::string::npos, result.err.find("/nonexistent/quorlex.cgi")) << result.err;
}

TEST(CgiRun, EnvironmentIsThatOfAWebServer) {
    CgiRequest request;
    request.method = "POST";
    request.body = form({{"quorlexdomain", "test"}, {"searchfor", "a b&c=d/\xC3\xBC"}});
    request.environment = {{"SERVER_PORT", "8080"}, {"HTTP_HOST", "localhost:8080"}};
    request.unsetEnvironment = {"REMOTE_ADDR"};
    EXPECT_EQ("quorlexdomain=test&searchfor=a+b%26c%3Dd%2F%C3%BC", request.body);

    auto environment = cgiEnvironment(request, "/tmp/x.conf");
    // Compares whole NAME=value entries, so a right name with a wrong value counts as absent.
    auto has = [&](const std::string& entry) {
        return std::find(environment.begin(), environment.end(), entry) != environment.end();
    };
    for (const char* entry : {"REQUEST_METHOD=POST", "SERVER_NAME=localhost", "SERVER_PORT=8080",
                              "HTTP_HOST=localhost:8080", "GATEWAY_INTERFACE=CGI/1.1",
                              "SCRIPT_NAME=/cgi-bin/quorlex.cgi", "QUERY_STRING=",
                              "CONTENT_TYPE=application/x-www-form-urlencoded", "QUORLEX_CONF=/tmp/x.conf"})
        EXPECT_TRUE(has(entry)) << entry;
    // The length counts encoded bytes: the body above has 49, in which the two bytes of the u
    // umlaut take six.
    EXPECT_TRUE(has("CONTENT_LENGTH=" + std::to_string(request.body.size())));
    EXPECT_FALSE(has("REMOTE_ADDR=127.0.0.1"));
}

TEST(CgiRun, ResponseSplitsAtTheFirstEmptyLine) {
    CgiResult result;
    // The second empty line belongs to the body; a split at the last one would move markup into
    // the headers.
    result.out = "Content-Type: text/html\n\n<html>\n\n</html>\n";
    EXPECT_EQ("Content-Type: text/html", result.headers());
    EXPECT_EQ("<html>\n\n</html>\n", result.body());
}

TEST(Expect, InOrderNamesTheFragmentThatIsOutOfOrder) {
    EXPECT_IN_ORDER("a <td>Jane</td> <td>John</td>", {"<td>", "Jane", "John"});
    auto missing = inOrder("alpha beta", {"alpha", "gamma"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string::npos, std::string(missing.message()).find("\"gamma\", does not occur"))
        << missing.message();
    // Both fragments occur, so the message must blame their order and not call one missing.
    auto swapped = inOrder("alpha beta", {"beta", "alpha"});
    EXPECT_FALSE(swapped);
    EXPECT_NE(std::string::npos, std::string(swapped.message()).find("out of order")) << swapped.message();
    EXPECT_EQ(2u, occurrences("<p><p>", "<p>"));
    EXPECT_FALSE(lacks("x<script>", "<script>"));
}

TEST(Ldif, UnsafeValuesAreBase64AndParseBack) {
    // Apart from the plain cn, each value breaks one rule for plain LDIF text: a leading colon, a
    // leading angle bracket, bytes beyond ASCII, a trailing blank, a NUL. The photo needs its
    // explicit length of 4, as a string built from the bare literal would end before the NUL with
    // 2 bytes.
    const Attributes attributes = {{"cn", "Plain"},          {"description", ":colon"},
                                   {"description", "<angle"}, {"sn", "M\xC3\xBCller"},
                                   {"street", "trailing "},   {"jpegPhoto", std::string("\xFF\xD8\0x", 4)}};
    std::string text = ldifEntry("cn=Plain,ou=People,dc=example,dc=org", attributes);
    EXPECT_IN_ORDER(text, {"cn: Plain\n", "description:: ", "sn:: ", "street:: ", "jpegPhoto:: "});
    auto entries = parseLdif(text);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(attributes, entries[0].attributes);
    // A number sign needs its backslash only at the start of a value, a blank here at the end; the
    // comma and the plus need theirs anywhere.
    EXPECT_EQ("cn=Doe\\, John \\+ #1\\ ", "cn=" + dnValue("Doe, John + #1 "));
    EXPECT_EQ("\\#1", dnValue("#1"));
}

} // namespace
} // namespace quorlex::test
