/*
 * Runs a program behind a real lighttpd or nginx and sends it HTTP requests. The constructor makes
 * the state directory and calls start, up to ten times, which picks a port, writes the
 * configuration files, launches the server and polls until the port accepts a connection. For the
 * nginx gateways startNginx, and for two hosts startHosts, launch the FastCGI workers before
 * nginx. The pids kept in hosts_, spawner_ and pid_ are what stop ends and reaps before it removes
 * the directory. post and get only compose request text; send does the exchange and parseResponse
 * splits the answer.
 */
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

// A missing file reads as empty, so the constructor can join the logs of both servers whichever
// one ran.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns a connected socket that the caller must close, or -1. SOCK_CLOEXEC keeps it out of
// programs launched later.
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

// Text that does not begin with "HTTP/" or has no empty line is returned whole as the body, with
// status 0.
HttpResponse parseResponse(const std::string& raw)
{
    HttpResponse response;
    const std::size_t end = raw.find("\r\n\r\n");
    if (raw.compare(0, 5, "HTTP/") != 0 || end == std::string::npos) {
        response.body = raw;
        return response;
    }
    // For "HTTP/1.0 200 OK" the first space is at 8, so the number is read from 9 and atoi stops
    // after 200.
    response.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    response.headers = raw.substr(0, end);
    response.body = raw.substr(end + 4);
    return response;
}

} // namespace

WebServer::WebServer(const std::string& configText, const std::string& program, Gateway gateway)
    : gateway_(gateway), program_(program.empty() ? cgiProgram() : program), configText_(configText)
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
    // The logs are read first because stop deletes the directory that holds them.
    const std::string log = readFile(state_ + "/lighttpd.out") + readFile(state_ + "/lighttpd-error.log") +
                            readFile(state_ + "/nginx-error.log") + readFile(state_ + "/spawn.out");
    // No destructor runs when a constructor throws, so the cleanup is called here.
    stop();
    throw std::runtime_error("lighttpd did not start:\n" + log);
}

WebServer::~WebServer() { stop(); }

pid_t WebServer::launch(const std::vector<std::string>& argv, const std::string& out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own lets stop reach the server's children too, through the
        // negative pid.
        setpgid(0, 0);
        FILE* log = std::freopen(out.c_str(), "w", stdout);
        (void)log;
        dup2(1, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        // execv does no PATH lookup, so argv[0] must be a path. If it fails, the child exits with
        // 127 and the caller sees an ended process, not a failed launch.
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// nginx has no CGI: spawn-fcgi starts the worker on a socket of the state
// directory, and nginx passes each request to it.
// The two hosts' workers; returns the upstream block that balances them.
std::string WebServer::startHosts()
{
    std::string upstream = "  upstream quorlex {\n";
    std::vector<int> ports;
    for (int host = 0; host < 2; ++host) {
        const std::string dir = state_ + "/host" + std::to_string(host);
        mkdir(dir.c_str(), 0700);
        std::string text = configText_;
        // Searching again from the same position ends, because the directory name put in never
        // contains the placeholder.
        for (std::size_t at = text.find("@HOST@"); at != std::string::npos; at = text.find("@HOST@", at)) {
            text.replace(at, 6, dir);
        }
        std::ofstream(dir + "/quorlex.conf") << text;
        const int port = freePort();
        ports.push_back(port);
        // env sets the variable and then becomes spawn-fcgi, which with -n becomes the program
        // without forking. The pid stored is therefore the worker's own, which killHost needs.
        hosts_.push_back(launch({"/usr/bin/env", "QUORLEX_CONF=" + dir + "/quorlex.conf", "/usr/bin/spawn-fcgi", "-n",
                                 "-a", "127.0.0.1", "-p", std::to_string(port), "--", program_},
                                dir + "/spawn.out"));
        upstream += "    server 127.0.0.1:" + std::to_string(port) + ";\n";
    }
    // Both listen before nginx sends the first request, so that it takes
    // turns from the start.
    for (int port : ports) {
        for (int tenth = 0; tenth < 100; ++tenth) {
            const int fd = connectTo(port);
            if (fd >= 0) {
                close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return upstream + "  }\n";
}

// Does nothing for a host already killed, or when the gateway has no hosts.
void WebServer::killHost(int host)
{
    if (host < static_cast<int>(hosts_.size()) && hosts_[host] > 0) {
        kill(hosts_[host], SIGKILL);
        int status = 0;
        // Once this returns the worker is gone and reaped; the -1 then keeps stop from signalling
        // a pid that may have been reused.
        waitpid(hosts_[host], &status, 0);
        hosts_[host] = -1;
    }
}

bool WebServer::startNginx()
{
    const std::string socket = state_ + "/quorlex.sock";
    const bool twoHosts = gateway_ == Gateway::NginxTwoHosts;
    // A socket file left by an earlier attempt would make the new worker's bind fail.
    unlink(socket.c_str());
    const std::string upstream = twoHosts ? startHosts() : std::string();
    if (!twoHosts) {
        spawner_ = launch({"/usr/bin/spawn-fcgi", "-n", "-s", socket, "-M", "0600", "--", program_},
                          state_ + "/spawn.out");
    }
    // nginx would otherwise use its built-in temporary paths, which an ordinary user often cannot
    // write.
    for (const char* dir : {"/body", "/fastcgi", "/proxy", "/uwsgi", "/scgi"}) {
        mkdir((state_ + dir).c_str(), 0700);
    }
    // Without daemon and master nginx is a single process, the one launched, so pid_ stays right.
    // With one worker the configuration's path travels as a FastCGI parameter; with two it is left
    // out, since each worker has its own in its environment.
    std::ofstream(state_ + "/nginx.conf")
        << "daemon off;\nmaster_process off;\npid " << state_ << "/nginx.pid;\n"
        << "error_log " << state_ << "/nginx-error.log info;\nevents {}\nhttp {\n"
        << "  access_log off;\n"
        << "  client_body_temp_path " << state_ << "/body;\n  fastcgi_temp_path " << state_ << "/fastcgi;\n"
        << "  proxy_temp_path " << state_ << "/proxy;\n  uwsgi_temp_path " << state_ << "/uwsgi;\n"
        << "  scgi_temp_path " << state_ << "/scgi;\n  client_max_body_size 8m;\n" << upstream
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
        << "    location = /cgi-bin/quorlex.cgi {\n      include /etc/nginx/fastcgi_params;\n"
        << (twoHosts ? std::string() : "      fastcgi_param QUORLEX_CONF " + state_ + "/quorlex.conf;\n")
        << "      fastcgi_pass " << (twoHosts ? std::string("quorlex") : "unix:" + socket) << ";\n    }\n  }\n}\n";
    const char* configured = std::getenv("NGINX");
    const std::string nginx = configured != nullptr && *configured != '\0' ? configured : "/usr/sbin/nginx";
    // The file name is shared with lighttpd, so the constructor finds the server's output in one
    // place.
    pid_ = launch({nginx, "-p", state_, "-c", state_ + "/nginx.conf"}, state_ + "/lighttpd.out");
    return pid_ > 0 && (twoHosts || spawner_ > 0);
}

bool WebServer::start()
{
    port_ = freePort();
    mkdir((state_ + "/www").c_str(), 0755);
    mkdir((state_ + "/cgi-bin").c_str(), 0755);
    const std::string link = state_ + "/cgi-bin/quorlex.cgi";
    // symlink fails if the name exists, as it does after an earlier attempt.
    unlink(link.c_str());
    if (symlink(program_.c_str(), link.c_str()) != 0) {
        return false;
    }
    std::ofstream(state_ + "/quorlex.conf") << configText_;
    // lighttpd starts these workers itself from bin-path. check-local is off so that requests go
    // to them without a look for a matching file.
    const std::string fastCgi = "fastcgi.server = ( \"/cgi-bin/quorlex.cgi\" => (( \"socket\" => \"" + state_ +
                                "/quorlex.sock\", \"bin-path\" => \"" + link +
                                "\", \"max-procs\" => 2, \"check-local\" => \"disable\" )) )\n";
    // The empty cgi.assign pair matches every name under /cgi-bin/ and runs the file directly,
    // without an interpreter.
    std::ofstream(state_ + "/lighttpd.conf")
        << "server.modules = ( \"mod_alias\", \"mod_setenv\", "
        << (gateway_ == Gateway::Cgi ? "\"mod_cgi\"" : "\"mod_fastcgi\"") << " )\n"
        << "server.bind = \"127.0.0.1\"\n"
        << "server.port = " << port_ << "\n"
        << "server.document-root = \"" << state_ << "/www\"\n"
        << "server.errorlog = \"" << state_ << "/lighttpd-error.log\"\n"
        << "server.breakagelog = \"" << state_ << "/quorlex-errors.log\"\n"
        << "server.max-connections = 256\n"
        << "alias.url = ( \"/cgi-bin/\" => \"" << state_ << "/cgi-bin/\" )\n"
        << (gateway_ == Gateway::Cgi ? "$HTTP[\"url\"] =~ \"^/cgi-bin/\" { cgi.assign = ( \"\" => \"\" ) }\n" : fastCgi)
        << "setenv.add-environment = ( \"QUORLEX_CONF\" => \"" << state_ << "/quorlex.conf\" )\n";
    const char* configured = std::getenv("LIGHTTPD");
    const std::string lighttpd = configured != nullptr && *configured != '\0' ? configured : "/usr/sbin/lighttpd";
    const std::string conf = state_ + "/lighttpd.conf";
    const std::string out = state_ + "/lighttpd.out";
    if (gateway_ == Gateway::NginxFastCgi || gateway_ == Gateway::NginxTwoHosts) {
        if (!startNginx()) {
            return false;
        }
    } else {
        // With -D lighttpd stays in the foreground, so the pid remains that of the server.
        pid_ = launch({lighttpd, "-D", "-f", conf}, out);
    }
    if (pid_ < 0) {
        return false;
    }
    for (int tenth = 0; tenth < 100; ++tenth) {
        int status = 0;
        // An ended server is noticed before the port is tried, so a failed bind returns at once
        // instead of after all 100 waits of 100 ms.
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

// Workers go first, each with SIGTERM and a wait without limit; the web server gets about 5 s
// before it is killed.
void WebServer::stop()
{
    for (int host = 0; host < static_cast<int>(hosts_.size()); ++host) {
        if (hosts_[host] > 0) {
            kill(hosts_[host], SIGTERM);
            int status = 0;
            waitpid(hosts_[host], &status, 0);
        }
    }
    hosts_.clear();
    if (spawner_ > 0) {
        kill(spawner_, SIGTERM);
        int status = 0;
        waitpid(spawner_, &status, 0);
        spawner_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int tenth = 0; tenth < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // If the loop has already reaped the server, this call gives -1, not 0, and no signal is
        // sent to the old pid.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            // The negative pid addresses the whole group, so children the server left running
            // there end with it.
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // Setting the variable, even to an empty value, keeps the directory for inspection.
    if (!state_.empty() && std::getenv("QUORLEX_KEEP_WEB_STATE") == nullptr) {
        std::system(("rm -rf '" + state_ + "'").c_str());
    }
}

// lighttpd writes a CGI program's standard error to its breakage log, whereas FastCGI output
// arrives in the server's error log.
std::string WebServer::programErrors() const
{
    switch (gateway_) {
    case Gateway::Cgi: break;
    case Gateway::LighttpdFastCgi: return readFile(state_ + "/lighttpd-error.log");
    case Gateway::NginxFastCgi:
    case Gateway::NginxTwoHosts: return readFile(state_ + "/nginx-error.log");
    }
    return readFile(state_ + "/quorlex-errors.log");
}

// Lines in headers must each end in "\r\n", since Content-Type follows directly. The length is
// counted in bytes of the body: "a=b" sends 3.
HttpResponse WebServer::post(const std::string& body, const std::string& headers) const
{
    return send("POST /cgi-bin/quorlex.cgi HTTP/1.0\r\n" + (headers.empty() ? "Host: 127.0.0.1\r\n" : headers) +
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The query goes in unchanged, so it must already be URL-encoded; a space would end the request
// target early.
HttpResponse WebServer::get(const std::string& query, const std::string& headers) const
{
    return send("GET /cgi-bin/quorlex.cgi?" + query + " HTTP/1.0\r\n" +
                (headers.empty() ? "Host: 127.0.0.1\r\n" : headers) + "\r\n");
}

// Gives status 0 when no connection is made or sending fails. The requests are HTTP/1.0 without
// keep-alive, so the server's close marks the end of the answer.
HttpResponse WebServer::send(const std::string& request) const
{
    const int fd = connectTo(port_);
    if (fd < 0) {
        return {};
    }
    // Bounded: a server that stops answering ends the request, not the test.
    timeval limit{30, 0};
    // The 30 s apply to each single receive or send, not to the request as a whole.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    for (std::size_t sent = 0; sent < request.size();) {
        // One call may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return {};
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buffer[8192];
    // Stops at the server's close or on an error such as the timeout; whatever arrived until then
    // is still parsed.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return parseResponse(raw);
}

} // namespace quorlex::test
