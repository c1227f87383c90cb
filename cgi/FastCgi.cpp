#include "cgi/FastCgi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcgiapp.h>

#include "cgi/Dispatch.h"
#include "text/ErrorLog.h"
#include "cgi/Request.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
// This process's own descriptor of the listening socket (other workers
// keep theirs).
volatile std::sig_atomic_t listeningSocket = -1;

// Also closes the listening socket: a stop that comes after the loop's
// last look at the flag, but before accept(), makes that accept fail at
// once instead of waiting for one more connection.
void requestStop(int)
{
    stopRequested = 1;
    if (listeningSocket >= 0) {
        close(listeningSocket);
        listeningSocket = -1;
    }
}

// The request's parameters and body, as the FastCGI connection brings them.
class FastCgiInput : public cgicc::CgiInput {
public:
    explicit FastCgiInput(FCGX_Request& request) : request(request) {}

    size_t read(char* data, size_t length) override
    {
        size_t done = 0;
        while (done < length) {
            const int step = static_cast<int>(std::min<size_t>(length - done, INT_MAX));
            const int got = FCGX_GetStr(data + done, step, request.in);
            if (got <= 0) {
                throw std::runtime_error("the body is shorter than its CONTENT_LENGTH");
            }
            done += static_cast<size_t>(got);
        }
        return done;
    }

    std::string getenv(const char* name) override
    {
        const char* value = FCGX_GetParam(name, request.envp);
        return value == nullptr ? std::string() : value;
    }

private:
    FCGX_Request& request;
};

// What the program and its trigger script write to standard error while a
// request is served goes into a memory file, and from there to the
// request's error stream, which the web server logs: the worker's own
// standard error may lead nowhere.
class ErrorCapture {
public:
    ErrorCapture()
    {
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        capture = memfd_create("quorlex-stderr", MFD_CLOEXEC);
        if (saved >= 0 && capture >= 0) {
            dup2(capture, STDERR_FILENO);
        }
    }
    ~ErrorCapture()
    {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        if (capture >= 0) {
            close(capture);
        }
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Hands what was written since the last call to the stream, a record
    // for each line: a web server that logs each record as it comes never
    // splits a message, nor joins two.
    void forward(FCGX_Stream* stream)
    {
        std::fflush(stderr);
        if (capture < 0) {
            return;
        }
        const std::string text = captured();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t newline = text.find('\n', start);
            const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
            FCGX_PutStr(text.data() + start, static_cast<int>(end - start), stream);
            FCGX_FFlush(stream);
            start = end;
        }
        if (ftruncate(capture, 0) == 0) {
            lseek(capture, 0, SEEK_SET);
        }
    }

private:
    std::string captured() const
    {
        const off_t size = lseek(capture, 0, SEEK_CUR);
        lseek(capture, 0, SEEK_SET);
        std::string text;
        char buffer[8192];
        for (off_t left = size; left > 0;) {
            const ssize_t got = ::read(capture, buffer, static_cast<size_t>(std::min<off_t>(left, sizeof buffer)));
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            left -= got;
        }
        return text;
    }

    int saved = -1;
    int capture = -1;
};

// SIGTERM, SIGINT and SIGHUP set the stop flag (a hang-up, by default,
// would end the worker at once, in the middle of a request). They are
// blocked while a request is served, so that no call of the request is
// interrupted, and delivered only while the worker waits for the next
// connection, which they end.
class StopSignals {
public:
    StopSignals()
    {
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the waiting accept returns
        sigemptyset(&stops);
        for (int stop : {SIGTERM, SIGINT, SIGHUP}) {
            sigaction(stop, &action, nullptr);
            sigaddset(&stops, stop);
        }
        block();
    }
    void block() { sigprocmask(SIG_BLOCK, &stops, nullptr); }
    void deliver() { sigprocmask(SIG_UNBLOCK, &stops, nullptr); }

private:
    sigset_t stops;
};

// Wakes the worker waiting for a connection when a kept directory
// connection falls due to close, so that the directory sees it closed
// after its idle bound, not at the next request. The timer runs only
// while the worker waits: a request is never interrupted.
class IdleTimer {
public:
    IdleTimer()
    {
        struct sigaction action {};
        action.sa_handler = [](int) {}; // waking the wait is all it does
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the waiting accept returns
        sigaction(SIGALRM, &action, nullptr);
    }
    ~IdleTimer() { set(0); }
    IdleTimer(const IdleTimer&) = delete;
    IdleTimer& operator=(const IdleTimer&) = delete;

    // Rings after that many milliseconds; never for a negative number.
    void arm(long milliseconds) { set(milliseconds < 0 ? 0 : std::max(milliseconds, 1L)); }
    void disarm() { set(0); }

private:
    static void set(long milliseconds)
    {
        itimerval value{};
        value.it_value.tv_sec = milliseconds / 1000;
        value.it_value.tv_usec = (milliseconds % 1000) * 1000;
        setitimer(ITIMER_REAL, &value, nullptr);
    }
};

// The listening socket moves off standard input, which gets /dev/null: a
// trigger script started by the shell inherits standard input and must
// not be able to accept the web server's connections.
int takeListeningSocket()
{
    const int listener = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    return listener;
}

int serveOne(FCGX_Request& connection, ErrorCapture& errors, WorkerMemory& kept)
{
    // The connection is the request's alone: no child process keeps it.
    fcntl(connection.ipcFd, F_SETFD, FD_CLOEXEC);
    FastCgiInput input(connection);
    Response response([&connection](const char* data, std::size_t size) {
        return FCGX_PutStr(data, static_cast<int>(size), connection.out) == static_cast<int>(size);
    });
    int status = 0;
    try {
        status = serveRequest(input, response, &kept);
    } catch (const std::exception& error) {
        // Whatever fails in one request leaves the worker to serve the next.
        response.flush();
        errorlog::write(std::string("quorlex: the request failed: ") + error.what());
        status = 1;
    }
    errors.forward(connection.err);
    return status;
}

} // namespace

bool startedAsFastCgi() { return FCGX_IsCGI() == 0; }

int runFastCgi()
{
    if (FCGX_Init() != 0) {
        errorlog::write("quorlex: the FastCGI library could not start");
        return 1;
    }
    const int listener = takeListeningSocket();
    listeningSocket = listener;
    StopSignals signals;
    ErrorCapture errors;
    // The worker's read connections (closed before the loop ends) and
    // what else it keeps between requests.
    WorkerMemory kept;
    IdleTimer idle;
    FCGX_Request connection;
    FCGX_InitRequest(&connection, listener, FCGI_FAIL_ACCEPT_ON_INTR);
    int status = 0;
    for (;;) {
        idle.arm(kept.connections.closeIdle());
        signals.deliver();
        const int accepted = stopRequested ? -1 : FCGX_Accept_r(&connection);
        signals.block();
        idle.disarm();
        if (accepted == -EINTR && !stopRequested) {
            continue; // the idle timer: close what is due, then wait again
        }
        if (accepted < 0) {
            status = stopRequested ? 0 : 1;
            break;
        }
        FCGX_SetExitStatus(serveOne(connection, errors, kept), connection.out);
        FCGX_Finish_r(&connection);
    }
    FCGX_Free(&connection, 1);
    return status;
}
