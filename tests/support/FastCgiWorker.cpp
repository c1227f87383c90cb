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

const char* const kSanitizerOptions[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

int listenOn(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

} // namespace

bool fastCgiMode() {
    const char* mode = std::getenv("QUORLEX_FASTCGI");
    return mode != nullptr && *mode != '\0';
}

FastCgiWorker::FastCgiWorker(const std::vector<std::string>& extraEnvironment) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorlex-fcgi-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a directory for the worker's socket");
    directory_ = pattern;
    socket_ = directory_ + "/worker.sock";
    const int listener = listenOn(socket_);

    std::vector<std::string> environment;
    const char* path = std::getenv("PATH");
    environment.push_back(std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    for (const char* name : kSanitizerOptions) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = cgiProgram();
    char* argv[] = {program.data(), nullptr};

    pid_ = fork();
    if (pid_ == 0) {
        dup2(listener, STDIN_FILENO);
        if (listener != STDIN_FILENO)
            close(listener);
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        signal(SIGPIPE, SIG_DFL);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(listener);
    if (pid_ < 0)
        throw std::runtime_error("cannot start the worker");
}

FastCgiWorker::~FastCgiWorker() {
    if (running())
        stop();
    std::remove(socket_.c_str());
    rmdir(directory_.c_str());
}

bool FastCgiWorker::running() {
    if (pid_ < 0)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        pid_ = -1;
        return false;
    }
    return true;
}

int FastCgiWorker::stop(std::chrono::milliseconds timeLimit) {
    if (pid_ < 0)
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    status_ = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long FastCgiWorker::residentKilobytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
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
