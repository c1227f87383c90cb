/*
 * Turns a described request into one run of a child process, and its output into a result that
 * tests can inspect. runCgi does the work: it writes the configuration, chooses between the CGI
 * program and a FastCGI socket, has cgiEnvironment build the variables and checks the outcome,
 * while get and post just fill in a request for it. Requests for the shared worker meet in one
 * object guarded by a mutex, where an acquire before the run is paired with a release after it.
 */
#include "CgiRun.h"
#include "FastCgiWorker.h"

#include "Clients.h"
#include "TemporaryFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#ifndef QUORLEX_CGI_FALLBACK
#define QUORLEX_CGI_FALLBACK "quorlex.cgi"
#endif

namespace quorlex::test {
namespace {

// The child gets a fresh environment, so sanitizer options set for the test program would not
// reach it unless copied by name.
const char* const passedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The "=" in the prefix makes the whole name count: setting SERVER_NAME leaves a variable such as
// SERVER_NAME_X alone. Replacing in place avoids two entries for one name.
void setVariable(std::vector<std::string>& environment, const std::string& name,
                 const std::string& value) {
    const std::string prefix = name + "=";
    for (std::string& entry : environment) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    }
    environment.push_back(prefix + value);
}

void unsetVariable(std::vector<std::string>& environment, const std::string& name) {
    const std::string prefix = name + "=";
    // erase returns the entry after the removed one, so the iterator advances by itself only when
    // an entry is kept.
    for (auto it = environment.begin(); it != environment.end();) {
        if (it->compare(0, prefix.size(), prefix) == 0)
            it = environment.erase(it);
        else
            ++it;
    }
}

// Whichever empty line comes first ends the headers, so a body may hold the other kind. For "A:
// b\r\n\r\nx\n\ny" the result is 4 with length 4, and the body starts at 8. Without an empty line
// it returns npos, which callers must test before adding the length.
std::size_t headerEnd(const std::string& out, std::size_t& separatorLength) {
    std::size_t lf = out.find("\n\n");
    std::size_t crlf = out.find("\r\n\r\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
        separatorLength = 4;
        return crlf;
    }
    separatorLength = 2;
    return lf;
}

} // namespace

std::string CgiResult::headers() const {
    std::size_t length = 0;
    std::size_t end = headerEnd(out, length);
    return end == std::string::npos ? out : out.substr(0, end);
}

std::string CgiResult::body() const {
    std::size_t length = 0;
    std::size_t end = headerEnd(out, length);
    return end == std::string::npos ? std::string() : out.substr(end + length);
}

std::string cgiProgram() {
    const char* program = std::getenv("QUORLEX_CGI");
    return program && *program ? program : QUORLEX_CGI_FALLBACK;
}

std::vector<std::string> cgiEnvironment(const CgiRequest& request, const std::string& configPath) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> environment = {
        std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"),
        "GATEWAY_INTERFACE=CGI/1.1",
        "SERVER_PROTOCOL=HTTP/1.1",
        "SERVER_SOFTWARE=quorlex-test",
        "SERVER_NAME=localhost",
        "SERVER_PORT=80",
        "REMOTE_ADDR=127.0.0.1",
        "REQUEST_METHOD=" + request.method,
        "SCRIPT_NAME=/cgi-bin/quorlex.cgi",
        "QUERY_STRING=" + request.query,
    };
    if (request.method == "POST") {
        environment.push_back("CONTENT_LENGTH=" + std::to_string(request.body.size()));
        environment.push_back("CONTENT_TYPE=" + request.contentType);
    }
    if (!configPath.empty())
        environment.push_back("QUORLEX_CONF=" + configPath);
    for (const char* name : passedThrough) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    // The order decides who wins: the request's own variables come after the defaults,
    // QUORLEX_CONF and the sanitizer options, so they can replace any of them, and a name that is
    // both set and unset ends up absent.
    for (const auto& [name, value] : request.environment)
        setVariable(environment, name, value);
    for (const std::string& name : request.unsetEnvironment)
        unsetVariable(environment, name);
    return environment;
}

namespace {

// Settings that a FastCGI worker takes from its own start, not from a
// request: such a request runs as a CGI program in the FastCGI mode too.
bool setsProcessVariables(const CgiRequest& request) {
    for (const auto& [name, value] : request.environment) {
        // rfind with position 0 can match only at the start, so this is a prefix test, whereas
        // SAN_OPTIONS may stand anywhere in the name, as in ASAN_OPTIONS.
        if (name.rfind("LDAP", 0) == 0 || name == "SASL_PATH" || name.find("SAN_OPTIONS") != std::string::npos)
            return true;
    }
    return false;
}

// The test program's workers in the FastCGI mode: started at its first
// request, one more whenever all are busy (requests sent at once), replaced
// (after a test failure) when one died, and stopped at the end: a worker
// that ends with another status than 0 (a sanitizer's report, a crash)
// fails the test program.
class SharedWorker {
public:
    ~SharedWorker() {
        if (!worker_)
            return;
        const int status = worker_->stop();
        if (status != 0) {
            std::fprintf(stderr, "a FastCGI worker ended with status %d\n", status);
            // This runs while the program is already exiting, when its status is settled and a
            // second std::exit would be undefined. _Exit ends it at once with status 1.
            std::_Exit(1);
        }
    }

    // The socket for one request, which release() ends.
    std::string acquire() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (worker_ && !worker_->running()) {
            ADD_FAILURE() << "a FastCGI worker ended during the test program";
            worker_.reset();
        }
        if (!worker_)
            worker_ = std::make_unique<FastCgiWorker>();
        // busy_ counts this request too: with one process and one request under way it rises to 2,
        // and a second process is added. Processes are not taken away when requests end, so later
        // ones reuse them.
        if (++busy_ > worker_->processes())
            worker_->addProcess();
        return worker_->socketPath();
    }
    // Each acquire needs one release; a missing one would leave busy_ too high and make later
    // requests add processes without need.
    void release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
    }

private:
    std::mutex mutex_;
    int busy_ = 0;
    std::unique_ptr<FastCgiWorker> worker_;
};

SharedWorker sharedWorker;

} // namespace

CgiResult runCgi(const CgiRequest& request) {
    // Declared at function level so that the file outlives the child's run; it goes when the
    // function returns, though the result keeps its path.
    std::optional<TemporaryFile> temporary;
    if (request.config)
        temporary.emplace(*request.config, "quorlex-test-conf");
    const std::string configPath = temporary ? temporary->path() : request.configPath;

    ProcessCommand command;
    std::string socket = request.viaFastCgi;
    // A socket run does not pass on request.arguments, so a request that has some must start the
    // program itself. A socket named by the request takes precedence and is not counted as shared.
    const bool shared = socket.empty() && fastCgiMode() && request.arguments.empty() && !setsProcessVariables(request);
    if (shared)
        socket = sharedWorker.acquire();
    if (socket.empty()) {
        command.argv.push_back(cgiProgram());
        command.argv.insert(command.argv.end(), request.arguments.begin(), request.arguments.end());
    } else {
        // With -bind, cgi-fcgi connects to a running server and does not start one. It forwards
        // its own environment and input, so the settings below serve both kinds of run.
        command.argv = {"cgi-fcgi", "-bind", "-connect", socket};
    }
    command.environment = cgiEnvironment(request, configPath);
    command.input = request.body;
    command.timeLimit = request.timeLimit;

    CgiResult result;
    // Assigns just the base part of the result; configPath is filled in separately below.
    static_cast<ProcessResult&>(result) = runProcess(command);
    if (shared)
        sharedWorker.release();
    result.configPath = configPath;
    // An ordinary exit with a non-zero status is not a failure here; callers check exitStatus when
    // it matters to them.
    if (result.timedOut || result.signaled)
        ADD_FAILURE() << command.argv[0] << " " << describeStatus(result) << " (query \"" << request.query
                      << "\", body \"" << request.body << "\")\n"
                      << static_cast<const ProcessResult&>(result);
    // A WAP phone reads a deck as WML 1.3: every deck a test makes must be
    // valid against its content model.
    if (result.headers().find("Content-Type: text/vnd.wap.wml") != std::string::npos) {
        EXPECT_TRUE(validWmlDeck(result.body())) << "the deck of query \"" << request.query << "\", body \""
                                                  << request.body << "\"";
    }
    return result;
}

CgiResult get(const std::string& query, const std::string& config) {
    CgiRequest request;
    request.query = query;
    // The option is set even for empty text, so the run then gets an empty configuration file, not
    // an absent one.
    request.config = config;
    return runCgi(request);
}

CgiResult post(const std::string& body, const std::string& config) {
    CgiRequest request;
    request.method = "POST";
    request.body = body;
    request.config = config;
    return runCgi(request);
}

std::string formEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type keeps c >> 4 between 0 and 15 for bytes above 127: C3 gives the digits 12
    // and 3, thus "%C3". A signed char could give a negative index.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::string form(std::initializer_list<std::pair<std::string, std::string>> fields) {
    std::string encoded;
    for (const auto& [key, value] : fields) {
        // Every field adds at least "=", so the text is empty only before the first one. An empty
        // pair followed by a and b gives "=&a=b".
        if (!encoded.empty())
            encoded += '&';
        encoded += formEncode(key) + "=" + formEncode(value);
    }
    return encoded;
}

} // namespace quorlex::test
