/*
 * Runs a program to its end and collects its outputs and the way it ended. runProcess prepares the
 * path, the arguments and the environment before fork; the child goes on in execChild, the parent
 * in pump, which serves the three pipes together under one deadline. If the deadline passes, the
 * child's process group is killed, and in either case the child is then waited for. describeStatus
 * and the stream operator turn the result into text for messages.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlex::test {
namespace {

using Clock = std::chrono::steady_clock;

// A name with a slash is taken as it is, others are looked up along PATH, where an empty entry
// means the current directory. If nothing is found, the name comes back unchanged and execve
// decides.
std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

// The pointers borrow the strings' memory, so the strings must outlive them unchanged. The null at
// the end is what execve needs to find the end of the array.
std::vector<char*> cStrings(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

struct Pipe {
    int fd[2] = {-1, -1};
    // Close-on-exec matters for the ends the parent keeps: a child holding a copy of the write end
    // of its own input would never see that input end.
    bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
};

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void execChild(const std::string& program, char* const argv[], char* const envp[],
                            int in, int out, int err) {
    setpgid(0, 0);
    // The parent ignores SIGPIPE, and an ignored signal stays ignored across execve, so the
    // default is restored for the program.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    // The copies dup2 makes lack the close-on-exec flag, so these three stay open in the program.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), argv, envp);
    const char* reason = strerror(errno);
    const char prefix[] = "cannot execute ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, program.c_str(), program.size());
    (void)!write(2, ": ", 2);
    (void)!write(2, reason, strlen(reason));
    (void)!write(2, "\n", 1);
    _exit(127);
}

// A time already past gives 0, because a negative timeout would make poll wait without limit.
int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Feeds the input and drains both outputs until all three pipes are closed
// or the deadline passes. Returns false on the deadline.
bool pump(int& in, int& out, int& err, const std::string& input, ProcessResult& result,
          Clock::time_point deadline) {
    std::size_t written = 0;
    // With nothing to write, the pipe is closed at once and the program reads end of file.
    if (input.empty())
        closeFd(in);
    while (in >= 0 || out >= 0 || err >= 0) {
        // Pipes already closed are -1 here; poll skips negative descriptors and reports no events
        // for them.
        pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
        int ready = poll(fds, 3, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (in >= 0 && fds[0].revents) {
            ssize_t n = write(in, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // EAGAIN only means that the pipe is full. Other errors, such as EPIPE when the
            // program has closed its input, end the feeding, but its output is still collected.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                closeFd(in);
        }
        int* outputs[2] = {&out, &err};
        std::string* texts[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; ++i) {
            // revents is also set when the writer hangs up; the read then returns 0 and the pipe
            // is closed.
            if (*outputs[i] < 0 || !fds[i + 1].revents)
                continue;
            char buffer[65536];
            ssize_t n = read(*outputs[i], buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                closeFd(*outputs[i]);
        }
    }
    return true;
}

void ignoreSigpipe() {
    // The static initialiser runs once, even with several threads. The setting applies to the
    // whole test program and stays.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

} // namespace

ProcessResult runProcess(const ProcessCommand& command) {
    ProcessResult result;
    if (command.argv.empty()) {
        result.exitStatus = 127;
        result.err = "runProcess: no program given\n";
        return result;
    }
    ignoreSigpipe();
    const std::string program = findProgram(command.argv[0]);
    std::vector<char*> argv = cStrings(command.argv);
    std::vector<char*> envp = cStrings(command.environment);

    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        result.exitStatus = 127;
        result.err = std::string("runProcess: pipe: ") + strerror(errno) + "\n";
        return result;
    }
    const Clock::time_point deadline = Clock::now() + command.timeLimit;
    pid_t pid = fork();
    if (pid == 0)
        execChild(program, argv.data(), envp.data(), in.fd[0], out.fd[1], err.fd[1]);
    // The parent must give up its copies of the child's ends: while it held a write end itself,
    // reading the outputs would never reach end of file.
    closeFd(in.fd[0]);
    closeFd(out.fd[1]);
    closeFd(err.fd[1]);
    if (pid < 0) {
        closeFd(in.fd[1]);
        closeFd(out.fd[0]);
        closeFd(err.fd[0]);
        result.exitStatus = 127;
        result.err = std::string("runProcess: fork: ") + strerror(errno) + "\n";
        return result;
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(pid, pid);
    // A blocking write of a long input could hang while the program waits for its own output to be
    // read.
    for (int* fd : {&in.fd[1], &out.fd[0], &err.fd[0]})
        fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) | O_NONBLOCK);

    if (!pump(in.fd[1], out.fd[0], err.fd[0], command.input, result, deadline)) {
        result.timedOut = true;
        // The negative pid reaches the whole group, including processes the program started; the
        // second call addresses the child directly.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    // After a deadline some pipes are still open; closeFd does nothing for those pump has closed.
    closeFd(in.fd[1]);
    closeFd(out.fd[0]);
    closeFd(err.fd[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A death by the kill above counts as a timeout, not as a signal of the program's own,
        // though termSignal still records it.
        result.signaled = !result.timedOut;
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

std::string describeStatus(const ProcessResult& result) {
    // The timeout is tested first, since exitStatus says nothing about a program that was killed.
    if (result.timedOut)
        return "timed out and was killed";
    if (result.signaled)
        return "killed by signal " + std::to_string(result.termSignal) + " (" +
               strsignal(result.termSignal) + ")";
    return "exit " + std::to_string(result.exitStatus);
}

std::ostream& operator<<(std::ostream& os, const ProcessResult& result) {
    os << describeStatus(result) << "\n--- standard output (" << result.out.size() << " bytes) ---\n"
       << result.out << "\n--- standard error ---\n"
       << result.err << "\n--- end ---";
    return os;
}

} // namespace quorlex::test
