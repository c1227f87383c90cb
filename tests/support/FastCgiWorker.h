// quorlex.cgi as a long-lived FastCGI worker, as spawn-fcgi or a web
// server starts it (a listening Unix socket as standard input), and the
// real FastCGI client cgi-fcgi that sends it one request at a time.
#ifndef QUORLEX_TESTS_SUPPORT_FASTCGIWORKER_H
#define QUORLEX_TESTS_SUPPORT_FASTCGIWORKER_H

#include <string>
#include <vector>

#include "CgiRun.h"

namespace quorlex::test {

class FastCgiWorker {
public:
    // Starts the program with its own environment: PATH, the sanitizer
    // options and the extra "NAME=value" entries.
    explicit FastCgiWorker(const std::vector<std::string>& extraEnvironment = {});
    // Ends the worker with SIGTERM and waits for it.
    ~FastCgiWorker();
    FastCgiWorker(const FastCgiWorker&) = delete;
    FastCgiWorker& operator=(const FastCgiWorker&) = delete;

    // The request through cgi-fcgi, with the environment runCgi would give
    // the CGI run (passed as the request's parameters) and the body.
    CgiResult run(const CgiRequest& request);

    // Sends SIGTERM and waits at most the time limit; the exit status, or
    // -1 when the worker did not end (it is then killed).
    int stop(std::chrono::milliseconds timeLimit = std::chrono::milliseconds(10000));

    bool running();
    int pid() const { return pid_; }
    const std::string& socketPath() const { return socket_; }
    // VmRSS of the worker, from /proc.
    long residentKilobytes() const;

private:
    std::string directory_;
    std::string socket_;
    int pid_ = -1;
    int status_ = -1;
};

// QUORLEX_FASTCGI is set: runCgi sends requests to one shared worker.
bool fastCgiMode();

} // namespace quorlex::test

#endif
