// Runs a child process with a given environment and standard input and
// collects its exit status and both output streams, within a time limit.
#ifndef QUORLEX_TESTS_SUPPORT_PROCESS_H
#define QUORLEX_TESTS_SUPPORT_PROCESS_H

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace quorlex::test {

struct ProcessCommand {
    // argv[0] is the program: a path, or a name looked up in PATH.
    std::vector<std::string> argv;
    // The child's whole environment, "NAME=value" each; nothing is inherited.
    std::vector<std::string> environment;
    // Written to the child's standard input, which is then closed.
    std::string input;
    std::chrono::milliseconds timeLimit{20000};
};

struct ProcessResult {
    int exitStatus = -1;   // the exit code when the child exited normally
    bool signaled = false; // the child was ended by a signal
    int termSignal = 0;    // that signal
    bool timedOut = false; // the time limit ran out and the child was killed
    std::string out;       // standard output
    std::string err;       // standard error

    bool exitedWith(int status) const { return !signaled && !timedOut && exitStatus == status; }
};

// Runs the child in its own process group; when the time limit runs out the
// whole group is killed with SIGKILL. Never throws for child failures: a
// program that cannot be started exits with 127 and says why on err.
ProcessResult runProcess(const ProcessCommand& command);

// "exit 3", "killed by signal 11", "timed out"; for failure messages.
std::string describeStatus(const ProcessResult& result);

std::ostream& operator<<(std::ostream& os, const ProcessResult& result);

} // namespace quorlex::test

#endif
