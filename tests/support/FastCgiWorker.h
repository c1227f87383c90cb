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
    // options and the extra "NAME=value" entries; with processes > 1 that
    // many workers share the socket, as spawn-fcgi -F starts them.
    explicit FastCgiWorker(const std::vector<std::string>& extraEnvironment = {}, int processes = 1);
    // Ends the workers with SIGTERM and waits for them.
    ~FastCgiWorker();
    FastCgiWorker(const FastCgiWorker&) = delete;
    FastCgiWorker& operator=(const FastCgiWorker&) = delete;

    // The request through cgi-fcgi, with the environment runCgi would give
    // the CGI run (passed as the request's parameters) and the body.
    CgiResult run(const CgiRequest& request);

    // Sends SIGTERM and waits at most the time limit; the exit status (the
    // first that is not 0), or -1 when a worker did not end (it is then
    // killed).
    int stop(std::chrono::milliseconds timeLimit = std::chrono::milliseconds(10000));

    // One more worker on the same socket, as mod_fcgid starts one when
    // every worker is busy.
    void addProcess();
    int processes() const { return static_cast<int>(pids_.size()); }

    // Every worker is still there.
    bool running();
    int pid() const { return pids_.empty() ? -1 : pids_.front(); }
    const std::string& socketPath() const { return socket_; }
    // VmRSS of the (first) worker, from /proc.
    long residentKilobytes() const;

private:
    std::string directory_;
    std::string socket_;
    int listener_ = -1;
    std::vector<std::string> environment_;
    std::vector<int> pids_;
    int status_ = 0;
    bool ended_ = false;
};

// QUORLEX_FASTCGI is set: runCgi sends requests to one shared worker.
bool fastCgiMode();

} // namespace quorlex::test

#endif
