#include "WebServer.h"

#include "CgiRun.h"
#include "Ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpResponse parseResponse(const std::string& raw)
{
    HttpResponse response;
    const std::size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 5, "HTTP/") != 0 || end == std::string::npos) {
        response.body = raw;
        return response;
    }
    response.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    response.headers = raw.substr(0, end);
    response.body = raw.substr(end + 4);
    return response;
}

} // namespace

WebServer::WebServer(const std::string& configText, const std::string& program)
    : program_(program.empty() ? cgiProgram() : program), configText_(configText)
{
    char pattern[] = "/tmp/quorlex-web-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot create a state directory for lighttpd");
    }
    state_ = pattern;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (start()) {
            return;
        }
    }
    const std::string log = readFile(state_ + "/lighttpd.out") + readFile(state_ + "/lighttpd-error.log");
    stop();
    throw std::runtime_error("lighttpd did not start:\n" + log);
}

WebServer::~WebServer() { stop(); }

bool WebServer::start()
{
    port_ = freePort();
    mkdir((state_ + "/www").c_str(), 0755);
    mkdir((state_ + "/cgi-bin").c_str(), 0755);
    const std::string link = state_ + "/cgi-bin/quorlex.cgi";
    unlink(link.c_str());
    if (symlink(program_.c_str(), link.c_str()) != 0) {
        return false;
    }
    std::ofstream(state_ + "/quorlex.conf") << configText_;
    std::ofstream(state_ + "/lighttpd.conf")
        << "server.modules = ( \"mod_alias\", \"mod_setenv\", \"mod_cgi\" )\n"
        << "server.bind = \"127.0.0.1\"\n"
        << "server.port = " << port_ << "\n"
        << "server.document-root = \"" << state_ << "/www\"\n"
        << "server.errorlog = \"" << state_ << "/lighttpd-error.log\"\n"
        << "server.breakagelog = \"" << state_ << "/quorlex-errors.log\"\n"
        << "server.max-connections = 256\n"
        << "alias.url = ( \"/cgi-bin/\" => \"" << state_ << "/cgi-bin/\" )\n"
        << "$HTTP[\"url\"] =~ \"^/cgi-bin/\" { cgi.assign = ( \"\" => \"\" ) }\n"
        << "setenv.add-environment = ( \"QUORLEX_CONF\" => \"" << state_ << "/quorlex.conf\" )\n";
    const char* configured = std::getenv("LIGHTTPD");
    const std::string lighttpd = configured != nullptr && *configured != '\0' ? configured : "/usr/sbin/lighttpd";
    const std::string conf = state_ + "/lighttpd.conf";
    const std::string out = state_ + "/lighttpd.out";
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        FILE* log = std::freopen(out.c_str(), "w", stdout);
        (void)log;
        dup2(1, 2);
        execl(lighttpd.c_str(), lighttpd.c_str(), "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) {
        return false;
    }
    for (int tenth = 0; tenth < 100; ++tenth) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1; // ended: most likely the port was taken meanwhile
            return false;
        }
        const int fd = connectTo(port_);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop();
    return false;
}

void WebServer::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int tenth = 0; tenth < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!state_.empty() && std::getenv("QUORLEX_KEEP_WEB_STATE") == nullptr) {
        std::system(("rm -rf '" + state_ + "'").c_str());
    }
}

std::string WebServer::programErrors() const { return readFile(state_ + "/quorlex-errors.log"); }

HttpResponse WebServer::post(const std::string& body) const
{
    return send("POST /cgi-bin/quorlex.cgi HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
}

HttpResponse WebServer::get(const std::string& query) const
{
    return send("GET /cgi-bin/quorlex.cgi?" + query + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

HttpResponse WebServer::send(const std::string& request) const
{
    const int fd = connectTo(port_);
    if (fd < 0) {
        return {};
    }
    // Bounded: a server that stops answering ends the request, not the test.
    timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return {};
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buffer[8192];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return parseResponse(raw);
}

} // namespace quorlex::test
