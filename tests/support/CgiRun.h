// Runs the built quorlex.cgi the way a web server does: a clean CGI
// environment, the query string or a posted form body, and a configuration
// file named by QUORLEX_CONF.
#ifndef QUORLEX_TESTS_SUPPORT_CGIRUN_H
#define QUORLEX_TESTS_SUPPORT_CGIRUN_H

#include "Process.h"

#include <chrono>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorlex::test {

struct CgiRequest {
    std::string method = "GET";
    // QUERY_STRING; always set, empty by default.
    std::string query;
    // The posted body. With method POST, CONTENT_LENGTH and CONTENT_TYPE
    // are set (also for an empty body).
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";
    // Configuration text: written to a fresh temporary file, named by
    // QUORLEX_CONF and removed after the run.
    std::optional<std::string> config;
    // Used when config is not set: the file QUORLEX_CONF names. When both
    // are absent QUORLEX_CONF is not set at all.
    std::string configPath;
    // Added to the CGI environment, replacing a variable of the same name
    // (SERVER_NAME, SERVER_PORT, ...).
    std::vector<std::pair<std::string, std::string>> environment;
    // Names removed from the CGI environment.
    std::vector<std::string> unsetEnvironment;
    // Command line arguments after the program name.
    std::vector<std::string> arguments;
    std::chrono::milliseconds timeLimit{20000};
    // The socket of a FastCGI worker: the request goes there through
    // cgi-fcgi. Empty: a CGI run, or, with QUORLEX_FASTCGI set in the test's
    // environment, the test program's shared worker (see FastCgiWorker.h).
    std::string viaFastCgi;
};

struct CgiResult : ProcessResult {
    // The configuration file the run used (already removed when it was a
    // temporary one); empty when QUORLEX_CONF was not set.
    std::string configPath;

    // The response up to the empty line that ends the HTTP headers
    // (exclusive), and everything after it. Without an empty line, all of
    // the output counts as headers and the body is empty.
    std::string headers() const;
    std::string body() const;
};

// The program under test: $QUORLEX_CGI, else the path fixed at build time.
std::string cgiProgram();

// Runs the program. A run that exceeds the time limit (the child and its
// process group are killed) or that ends by a signal is a test failure, and
// so is a WML deck that is not valid WML 1.3 (xmllint validates every one).
CgiResult runCgi(const CgiRequest& request);

// Shorthands: a GET with the query, a POST with the body.
CgiResult get(const std::string& query, const std::string& config);
CgiResult post(const std::string& body, const std::string& config);

// The environment runCgi gives the child for the request (for inspection).
std::vector<std::string> cgiEnvironment(const CgiRequest& request, const std::string& configPath);

// application/x-www-form-urlencoded: letters, digits and "-_.~" stay,
// a blank becomes "+", every other byte "%XX" (upper-case hex).
std::string formEncode(const std::string& text);

// "k1=v1&k2=v2" with both keys and values encoded by formEncode; for a
// query string or a posted body.
std::string form(std::initializer_list<std::pair<std::string, std::string>> fields);

} // namespace quorlex::test

#endif
