/*
 * Runs a private slapd for a test inside a state directory made by mkdtemp. The constructor fixes
 * the ports and so the addresses; configure then writes slapd.conf and prepares the database, and
 * start launches the server on that file, so configure has to come first. start and stop share
 * pid_, which is above zero only while a server is held to be running, and the log file, whose
 * text stop moves into earlierLogs_. Helper programs run through runProcess, while the server
 * itself is forked here because it must outlive the call.
 */
#include "Slapd.h"

#include "Ports.h"
#include "Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quorlex::test {
namespace {

// A variable that is set but empty counts as unset, so TMPDIR="" still gives "/tmp".
std::string environmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A file that cannot be opened reads as an empty string; stop and log rely on this when there is
// no log.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty, as it would match everywhere.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

ProcessResult run(const std::vector<std::string>& argv) {
    ProcessCommand command;
    command.argv = argv;
    // LDAPNOINIT keeps the machine's own ldap.conf and ldaprc from changing what the LDAP tools
    // do.
    command.environment = {"PATH=" + environmentOr("PATH", "/usr/bin:/bin"), "LDAPNOINIT=1"};
    return runProcess(command);
}

// Also reaps the child, so true comes just once for a pid; the caller must then forget the pid.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

Slapd::Slapd(const std::string& name) : name_(name) {
    std::string pattern = environmentOr("TMPDIR", "/tmp") + "/quorlex-slapd-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a state directory for slapd " + name);
    state_ = pattern;
    port_ = freePort();
    // Nothing holds the first port yet, so the second call might return it again.
    do {
        tlsPort_ = freePort();
    } while (tlsPort_ == port_);
    std::ofstream(state_ + "/port") << port_ << "\n";
    std::ofstream(state_ + "/uri") << uri() << "\n";
    directory_ = std::make_unique<Directory>(state_);
}

Slapd::~Slapd() {
    // The server has to be gone before its directory is deleted under it.
    stop();
    run({"/bin/rm", "-rf", state_});
}

std::string Slapd::uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
std::string Slapd::tlsUri() const { return "ldaps://127.0.0.1:" + std::to_string(tlsPort_); }

std::string Slapd::ldapiUri() const {
    std::string encoded;
    for (char c : state_ + "/ldapi")
        encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    return "ldapi://" + encoded;
}

::testing::AssertionResult Slapd::configure(const SlapdSetup& setup) {
    const std::string source = QUORLEX_TEST_DIRECTORY_SOURCE;
    const std::string moduleDir = environmentOr("LDAP_MODULE_DIR", "/usr/lib/ldap");
    std::string text = readFile(source + "/slapd.conf.in");
    if (text.empty())
        return ::testing::AssertionFailure() << "cannot read " << source << "/slapd.conf.in";
    replaceAll(text, "@SCHEMA_DIR@", environmentOr("LDAP_SCHEMA_DIR", "/etc/ldap/schema"));
    replaceAll(text, "@SOURCE_DIR@", source);
    replaceAll(text, "@STATE_DIR@", state_);
    std::string modules = "modulepath\t\"" + moduleDir + "\"\n";
    // The load line is added only if a module file exists, since slapd can also have the backend
    // built in.
    if (access((moduleDir + "/back_mdb.la").c_str(), F_OK) == 0 ||
        access((moduleDir + "/back_mdb.so").c_str(), F_OK) == 0)
        modules += "moduleload\tback_mdb\n";
    // This comes last, so placeholders within the test's own lines stay as written.
    replaceAll(text, "@MODULE_LINES@", modules + setup.globalLines);
    text += "\n" + setup.databaseLines;
    std::ofstream(state_ + "/slapd.conf") << text;
    ldaps_ = setup.ldaps;
    ldapi_ = setup.ldapi;

    // Each call begins with an empty database, so call this only while the server is stopped.
    run({"/bin/rm", "-rf", state_ + "/db"});
    run({"/bin/mkdir", "-p", state_ + "/db"});
    if (setup.load) {
        const ProcessResult loaded = run({environmentOr("SLAPADD", "/usr/sbin/slapadd"), "-q", "-w", "-f",
                                          state_ + "/slapd.conf", "-l", source + "/fixture.ldif"});
        if (!loaded.exitedWith(0))
            return ::testing::AssertionFailure() << "slapadd for " << name_ << " failed: " << loaded;
    } else {
        // With -u slaptest checks the configuration even though no database has been created yet.
        const ProcessResult checked = run({environmentOr("SLAPTEST", "/usr/sbin/slaptest"), "-u", "-f",
                                           state_ + "/slapd.conf"});
        if (!checked.exitedWith(0))
            return ::testing::AssertionFailure() << "slaptest for " << name_ << " failed: " << checked;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Slapd::start() {
    if (running())
        return ::testing::AssertionSuccess();
    const std::string logPath = state_ + "/slapd.log";
    const std::string program = environmentOr("SLAPD", "/usr/sbin/slapd");
    const std::string listeners = uri() + (ldaps_ ? " " + tlsUri() : "") + (ldapi_ ? " " + ldapiUri() : "");
    const std::string conf = state_ + "/slapd.conf";
    // Taken before the fork, for the child to compare with its parent.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork failed for slapd " << name_;
    if (pid == 0) {
        // The server ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come, so the child checks
        // for a new parent itself.
        if (getppid() != parent)
            _exit(1);
        // Truncating matters: an old "slapd starting" line would make the loop below take this
        // start for ready.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        // An ignored signal stays ignored across exec, so the server is given the default back.
        signal(SIGPIPE, SIG_DFL);
        // With -d slapd stays in the foreground and logs to standard error, so pid remains the
        // server's and the log file fills.
        execl(program.c_str(), program.c_str(), "-d", "stats", "-h", listeners.c_str(), "-f", conf.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    for (int tenth = 0; tenth < 100; ++tenth) {
        const std::string log = readFile(logPath);
        if (exited(pid_) || log.find("Address already in use") != std::string::npos) {
            pid_ = -1;
            stop();
            return ::testing::AssertionFailure() << "slapd " << name_ << " did not start:\n" << log;
        }
        // The log line alone does not show that requests are served, so a search of the root
        // entry, asking for no attributes, must succeed too.
        if (log.find("slapd starting") != std::string::npos &&
            directory_->tool("ldapsearch", {"-x", "-b", "", "-s", "base", "-o", "nettimeout=1", "-LLL", "1.1"})
                .exitedWith(0))
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string log = readFile(logPath);
    stop();
    return ::testing::AssertionFailure() << "slapd " << name_ << " did not answer within 10 s:\n" << log;
}

void Slapd::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        bool gone = false;
        // Allows 50 waits of 100 ms, about 5 s, for an orderly shutdown before SIGKILL.
        for (int tenth = 0; tenth < 50 && !gone; ++tenth) {
            gone = exited(pid_);
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!gone) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    const std::string logPath = state_ + "/slapd.log";
    // Removing the file after saving its text keeps log from returning it twice, and makes a
    // second stop harmless.
    earlierLogs_ += readFile(logPath);
    std::remove(logPath.c_str());
}

std::string Slapd::log() const { return earlierLogs_ + readFile(state_ + "/slapd.log"); }

} // namespace quorlex::test
