// The Html5 pages as a web application, through a real web server: a
// change is made only for a POST from a page of this site, and its
// redirect stays on the program's own path whatever the Host header says.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "WebServer.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

// Returned as a Config and not as text, so that a test can add settings of its own before it calls
// text().
Config html5Config(const WorkDir& work)
{
    Config config;
    config.setting("PageType:Html5").setting("DeleteEntry:T").setting("ChangeRecordDirectory:" + work.file("records"));
    return config;
}

struct ChangeRequest {
    const char* name;
    bool post;
    std::string headers; // {own} stands for this server's host and port
    int status;
};

std::string withOwnHost(std::string text, int port)
{
    const std::string own = "127.0.0.1:" + std::to_string(port);
    // Replaces each occurrence, since a row may have one in Host and another in Origin. 5 is the
    // length of "{own}", and the search ends because the inserted text does not contain it.
    for (std::size_t at = text.find("{own}"); at != std::string::npos; at = text.find("{own}", at)) {
        text.replace(at, 5, own);
    }
    return text;
}

TEST(Html5WebApplication, ChangesOnlyByPostFromThisSite)
{
    const WorkDir work;
    // A row expects 303 when its headers do not speak against the post: a matching Origin, a
    // same-origin mark, or neither of the two. The last row has just a foreign Host, which is
    // accepted but must not turn up in the redirect.
    const ChangeRequest requests[] = {
        {"GET with the password in its address", false, "", 405},
        {"POST from another site", true, "Host: {own}\r\nOrigin: https://attacker.example\r\n", 403},
        {"POST from an opaque origin", true, "Host: {own}\r\nOrigin: null\r\n", 403},
        {"POST from another port of this host", true, "Host: {own}\r\nOrigin: http://127.0.0.1:1\r\n", 403},
        {"POST marked cross-site, no Origin", true, "Host: {own}\r\nSec-Fetch-Site: cross-site\r\n", 403},
        {"POST from this site", true, "Host: {own}\r\nOrigin: http://{own}\r\n", 303},
        {"POST marked same-origin", true, "Host: {own}\r\nSec-Fetch-Site: same-origin\r\n", 303},
        {"POST with a foreign Host header", true, "Host: evil.example\r\n", 303},
    };
    for (Gateway gateway : {Gateway::Cgi, Gateway::LighttpdFastCgi}) {
        // One server for all rows of a gateway. Each has its own port, so the headers can be
        // completed only once it is running.
        const WebServer server(html5Config(work).text(), "", gateway);
        for (const ChangeRequest& request : requests) {
            SCOPED_TRACE(std::string(request.name) + (gateway == Gateway::Cgi ? ", CGI" : ", FastCGI"));
            // A new entry for each request, because the accepted ones delete it.
            const ScratchEntry entry = ScratchEntry::person(uniqueName("Html5 Web"));
            const std::string body =
                formBody({{"quorlexdomain", Config::domain}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}});
            const std::string headers = withOwnHost(request.headers, server.port());
            // The same fields go into the query of a GET and into the body of a POST, so the
            // method alone makes the difference for the first row.
            const HttpResponse response = request.post ? server.post(body, headers) : server.get(body, headers);
            ASSERT_EQ(response.status, request.status) << response.headers << response.body << server.programErrors();
            EXPECT_IN_ORDER(response.headers, {"X-Content-Type-Options: nosniff", "X-Frame-Options: DENY"});
            // HTTP requires a 405 answer to list the methods that are allowed.
            if (request.status == 405) {
                EXPECT_IN_ORDER(response.headers, {"\nAllow: POST"});
            }
            if (request.status == 303) {
                EXPECT_IN_ORDER(response.headers, {"\nLocation: /cgi-bin/quorlex.cgi?changeresult="});
                EXPECT_TRUE(lacks(response.headers, "evil"));
            }
            // The entry is gone exactly when the answer was 303; a refusal that still deleted it
            // would fail here.
            EXPECT_EQ(Directory::fixture().exists(entry.dn()), request.status != 303);
        }
    }
}

// The other methods, as a web server hands them to the program.
TEST(Html5WebApplication, OtherMethodsChangeNothing)
{
    const WorkDir work;
    for (const char* method : {"HEAD", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Html5 Method"));
        CgiRequest request;
        request.method = method;
        // A complete deletion with the right password, so nothing but the method can be the reason
        // for the refusal.
        request.query =
            formBody({{"quorlexdomain", Config::domain}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}});
        request.config = html5Config(work).text();
        const CgiResult result = runCgi(request);
        // A refusal is a normal answer of a CGI program: it exits with 0 and reports the error in
        // its Status header.
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.headers(), {"Status: 405 Method Not Allowed\n", "Allow: POST\n"});
        EXPECT_TRUE(Directory::fixture().exists(entry.dn()));
    }
}

// Behind a proxy the request's own Host may differ from the site's
// address: a POST whose Origin is the site WebServer names is one of its
// own, and every other still is not.
TEST(Html5WebApplication, OriginOfTheNamedWebServerIsThisSite)
{
    const WorkDir work;
    // The second origin equals the first, since host names ignore case and 443 is the default port
    // of https. The third differs in its scheme. The last one begins with the site's name, so a
    // comparison of the beginning alone would wrongly accept it.
    const std::pair<const char*, const char*> origins[] = {
        {"https://www.example.org", "303"},
        {"https://WWW.example.org:443", "303"},
        {"http://www.example.org", "403"},
        {"https://www.example.org.attacker.example", "403"},
    };
    for (const auto& [origin, status] : origins) {
        SCOPED_TRACE(origin);
        const ScratchEntry entry = ScratchEntry::person(uniqueName("Html5 Proxy"));
        Config config = html5Config(work);
        config.setting("WebServer:www.example.org").setting("WebServerPort:443");
        CgiRequest request;
        request.method = "POST";
        request.body =
            formBody({{"quorlexdomain", Config::domain}, {"delentry", entry.dn()}, {"deletepassword", "adminpw"}});
        request.config = config.text();
        // CGI passes request headers as HTTP_ variables. The Host matches none of the origins, so
        // an accepted one must have matched the WebServer setting.
        request.environment = {{"HTTP_HOST", "backend.internal:8080"}, {"HTTP_ORIGIN", origin}};
        const CgiResult result = runCgi(request);
        ASSERT_TRUE(result.exitedWith(0)) << result;
        EXPECT_IN_ORDER(result.headers(), {std::string("Status: ") + status});
        // Only the refused origins leave the entry in place.
        EXPECT_EQ(Directory::fixture().exists(entry.dn()), std::string(status) == "403");
    }
}

} // namespace
} // namespace quorlex::test
