// Requests whose body cannot be read as a form: each gets the error page
// with a short message (also in the error log) and exit status 0; a body
// over 1 MiB is not read at all. A directory server that closes the
// connection while the program writes gives the search failure report.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

// Sends the CGI program requests that are broken in one chosen way and reads the page, the error
// output and the exit status. The first tests vary the declared length and the body around the 1
// MiB limit. The last one starts ClosingServer, whose thread plays a directory that answers once
// and hangs up, and points the configuration at its port. kConfigHead ends inside the section
// "test", so directives appended to it belong to that domain.
const std::string kConfigHead = "program:quorlex\nversion:1.10\nSTART:test\n";
const std::string kForm = "quorlexdomain=test&searchfor=x";
// A common opening that the table joins with a reason. The multipart row uses it alone, which
// leaves the wording of that reason open.
const std::string kUnreadable = "The request could not be read: ";
const std::string kTooLarge = "The request is too large: a request body may hold at most 1 MiB (1048576 bytes).";

struct BodyCase {
    const char* name;
    std::string contentLength; // empty: the body's own length
    std::string body;
    std::string contentType;
    std::string message;
};

TEST(MalformedRequest, UnreadableBodiesGetTheErrorPage)
{
    const std::string boundary = "XyZ";
    const std::string multipart = "multipart/form-data; boundary=" + boundary;
    // kForm is 30 bytes long, so a declared 1000 can never be filled. The large lengths are chosen
    // for what cut-off arithmetic would make of them: 2^33 becomes 0 in 32 bits, 2^63 does not fit
    // a signed 64-bit number, and 184467440737095516160 is ten times 2^64, which wraps to 0. They
    // must be reported as too large, not as unreadable.
    const BodyCase cases[] = {
        {"length larger than the body", "1000", kForm, "", kUnreadable + "the body is shorter than its CONTENT_LENGTH."},
        {"negative length", "-5", kForm, "", kUnreadable + "its CONTENT_LENGTH is not a number of bytes."},
        {"length that is no number", "12abc", kForm, "", kUnreadable + "its CONTENT_LENGTH is not a number of bytes."},
        {"length of 2^63", "9223372036854775808", kForm, "", kTooLarge},
        {"length of 2^33", "8589934592", kForm, "", kTooLarge},
        {"length of 2^64 and more", "184467440737095516160", kForm, "", kTooLarge},
        {"multipart part without its blank line", "",
         "--" + boundary + "\r\nContent-Disposition: form-data; name=\"quorlexdomain\"\r\ntest\r\n--" + boundary +
             "--\r\n",
         multipart, kUnreadable},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CgiRequest request;
        request.method = "POST";
        request.body = c.body;
        request.config = kConfigHead;
        // An empty content type leaves the request's default in place, so the multipart row is the
        // one that sets it.
        if (!c.contentType.empty()) {
            request.contentType = c.contentType;
        }
        if (!c.contentLength.empty()) {
            request.environment = {{"CONTENT_LENGTH", c.contentLength}};
        }
        const CgiResult result = runCgi(request);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.out, {"Content-Type: text/html\n\n", "<h1>Quorlex configuration ERROR!</h1>\nMessage: " +
                                                                        c.message, "</body></html>"});
        EXPECT_IN_ORDER(result.err, {"quorlex: " + c.message});
    }
}

TEST(MalformedRequest, ABodyOfExactlyTheLimitIsReadAndOneByteMoreIsNot)
{
    const std::string filler = "&pad=";
    std::string body = "quorlexdomain=nonesuch" + filler;
    // The text so far is 27 bytes, so 1048549 filler bytes bring the body to exactly 1048576.
    body.append(1024 * 1024 - body.size(), 'x');
    CgiRequest request;
    request.method = "POST";
    request.body = body;
    request.config = kConfigHead;
    const CgiResult atLimit = runCgi(request);
    ASSERT_TRUE(atLimit.exitedWith(0)) << atLimit;
    // The name nonesuch occurs nowhere but in the body, so this message proves that the full-size
    // body was read and parsed.
    EXPECT_IN_ORDER(atLimit.out, {"Message: ERROR: No domain defined for nonesuch in <TT>"});

    // The body is now 1048577 bytes, the smallest size that must be refused.
    request.body += 'x';
    const CgiResult overLimit = runCgi(request);
    ASSERT_TRUE(overLimit.exitedWith(0)) << overLimit;
    EXPECT_IN_ORDER(overLimit.out, {"Message: " + kTooLarge + "\n</body></html>"});
}

TEST(MalformedRequest, ALengthForABodilessMethodIsNotRead)
{
    CgiRequest request;
    request.query = "quorlexdomain=test";
    request.config = kConfigHead;
    // No method is set here. For a POST a negative length gives the error page; this request must
    // reach the ordinary page for a form without data, so the length was not looked at.
    request.environment = {{"CONTENT_LENGTH", "-1"}};
    const CgiResult result = runCgi(request);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<h1>No data entered of type known by Quorlex</h1>"});
}

// A directory server on a loopback port that answers the first request (an
// anonymous bind) with success and then closes the connection: the search
// request the program writes next meets a closed peer.
class ClosingServer {
public:
    // The address is zeroed, so the port asked for is 0 and the system picks a free one, which
    // getsockname then reads back. Listening begins before the constructor returns, so a client
    // that connects before the thread reaches accept waits in the queue.
    ClosingServer()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback listener";
        }
        port = ntohs(address.sin_port);
        // Started last, because the thread uses the listener that the lines above set up.
        server = std::thread([this] { serveOnce(); });
    }
    // The order matters. On Linux the shutdown wakes an accept that no client ever answered,
    // without which join would wait forever. The descriptor is closed after the join, so the
    // thread cannot use a number that has been given away.
    ~ClosingServer()
    {
        shutdown(listener, SHUT_RDWR);
        server.join();
        close(listener);
    }

    // In host byte order, ready to be written into an LdapPort line.
    int port = 0;

private:
    // Serves a single connection. A failed accept, as after the destructor's shutdown, ends the
    // thread quietly.
    void serveOnce()
    {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char request[512];
        if (::read(connection, request, sizeof request) > 0) {
            // message 1, bindResponse: success, empty matched DN and message
            const unsigned char success[] = {0x30, 0x0c, 0x02, 0x01, 0x01, 0x61, 0x07,
                                             0x0a, 0x01, 0x00, 0x04, 0x00, 0x04, 0x00};
            (void)!::write(connection, success, sizeof success);
        }
        close(connection);
    }

    int listener = -1;
    std::thread server;
};

TEST(MalformedRequest, ADirectoryThatClosesWhileTheSearchIsWrittenGivesTheFailureReport)
{
    const ClosingServer directory;
    CgiRequest request;
    request.method = "POST";
    // The search text is 921600 bytes: large, yet below the 1048576 limit, so the form is accepted
    // and the failure comes from the directory and not from the body check.
    request.body = form({{"quorlexdomain", "test"}, {"selectoption", "name"}, {"searchfor", std::string(900 * 1024, 'a')}});
    request.config = kConfigHead + "LdapPort:" + std::to_string(directory.port) +
                     "\nSearchBase:dc=example,dc=org\nfield:cn:F:F:Name:name:T:T:F:30:0::F\n";
    const CgiResult result = runCgi(request);
    ASSERT_TRUE(result.exitedWith(0)) << result;
    EXPECT_IN_ORDER(result.out, {"<h1>Results from database search:</h1>\n", "There has been a LDAP search error",
                                 "</body></html>"});
    EXPECT_IN_ORDER(result.err, {"ldap_search: "});
}

} // namespace
} // namespace quorlex::test
