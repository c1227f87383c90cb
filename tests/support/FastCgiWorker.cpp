/*
 * Runs one or more processes of the CGI program that share a listening Unix socket as their
 * standard input, and sends requests to them through runCgi. The constructor makes a temporary
 * directory, the socket inside it and the environment before it calls addProcess, which depends on
 * the last two. The destructor ends the processes first, then closes the listener and removes the
 * socket file, since rmdir needs an empty directory. stop does its work once; later calls return
 * the stored status.
 */
#include "FastCgiWorker.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlex::test {
namespace {

const char* const kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "QUORLEX_LOCALEDIR"};

int listenOn(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy leaves out the last byte of the zeroed array, which keeps the path null-terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

} // namespace

// A variable that is set but empty counts as off.
bool fastCgiMode() {
    const char* mode = std::getenv("QUORLEX_FASTCGI");
    return mode != nullptr && *mode != '\0';
}

FastCgiWorker::FastCgiWorker(const std::vector<std::string>& extraEnvironment, int processes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorlex-fcgi-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a directory for the worker's socket");
    directory_ = pattern;
    socket_ = directory_ + "/worker.sock";
    listener_ = listenOn(socket_);
    // Programs started elsewhere in the test do not inherit the listener. The workers still get
    // it, because the copy dup2 makes does not carry the close-on-exec flag.
    fcntl(listener_, F_SETFD, FD_CLOEXEC);

    const char* path = std::getenv("PATH");
    environment_.push_back(std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    for (const char* name : kPassedThrough) {
        if (const char* value = std::getenv(name))
            environment_.push_back(std::string(name) + "=" + value);
    }
    environment_.insert(environment_.end(), extraEnvironment.begin(), extraEnvironment.end());
    for (int i = 0; i < processes; ++i)
        addProcess();
}

void FastCgiWorker::addProcess() {
    std::vector<char*> envp;
    // The pointers refer to the strings inside environment_, which must stay unchanged until
    // execve. The arrays are built before fork, so that the child need not allocate memory.
    for (std::string& entry : environment_)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = cgiProgram();
    char* argv[] = {program.data(), nullptr};
    const int pid = fork();
    if (pid == 0) {
        dup2(listener_, STDIN_FILENO);
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        // An ignored signal stays ignored across execve, and runProcess makes the test program
        // ignore SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        execve(program.c_str(), argv, envp.data());
        // _exit ends the child without running the exit handlers or flushing the stream buffers it
        // copied from the test program.
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("cannot start a worker");
    pids_.push_back(pid);
}

FastCgiWorker::~FastCgiWorker() {
    stop();
    close(listener_);
    std::remove(socket_.c_str());
    rmdir(directory_.c_str());
}

bool FastCgiWorker::running() {
    for (int pid : pids_) {
        int status = 0;
        // With WNOHANG, 0 means that the child has not ended; an ended child or an error gives
        // another value.
        if (waitpid(pid, &status, WNOHANG) != 0)
            return false;
    }
    return !pids_.empty();
}

int FastCgiWorker::stop(std::chrono::milliseconds timeLimit) {
    if (ended_)
        return status_;
    ended_ = true;
    // All workers get the signal before any is waited for, so they shut down side by side under
    // one common deadline.
    for (int pid : pids_)
        kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    for (int pid : pids_) {
        int status = 0;
        int waited = 0;
        while ((waited = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // -1 remains for a worker that was killed here, ended by a signal or could not be waited
        // for.
        int code = -1;
        if (waited == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else if (waited == pid && WIFEXITED(status)) {
            code = WEXITSTATUS(status);
        }
        // The first status other than 0 is kept: 0, 3, -1 gives 3.
        if (status_ == 0)
            status_ = code;
    }
    return status_;
}

// The number is the word after "VmRSS:". If the file cannot be opened or has no such line, the
// result is -1.
long FastCgiWorker::residentKilobytes() const {
    std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

CgiResult FastCgiWorker::run(const CgiRequest& request) {
    CgiRequest client = request;
    client.viaFastCgi = socket_;
    return runCgi(client);
}

} // namespace quorlex::test
