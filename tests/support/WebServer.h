// A real web server for tests that need one: lighttpd on a free port of
// 127.0.0.1, running quorlex.cgi under /cgi-bin/ as CGI with QUORLEX_CONF
// naming a configuration text of the test, and plain HTTP/1.0 requests to
// it. Everything lives in a fresh state directory that goes with the object.
#ifndef QUORLEX_TESTS_SUPPORT_WEBSERVER_H
#define QUORLEX_TESTS_SUPPORT_WEBSERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorlex::test {

struct HttpResponse {
    int status = 0;      // 0 when no response came
    std::string headers; // up to the empty line, exclusive
    std::string body;
};

// How the web server runs the program.
enum class Gateway {
    Cgi,             // lighttpd, mod_cgi: one process per request
    LighttpdFastCgi, // lighttpd, mod_fastcgi with bin-path: workers it starts
    NginxFastCgi,    // nginx, fastcgi_pass to a socket of spawn-fcgi's worker
    // nginx balancing two spawn-fcgi workers on TCP ports of 127.0.0.1,
    // standing in for two hosts: each has a state directory of its own and
    // its own configuration, the text with every "@HOST@" replaced by that
    // directory, which its worker's environment names.
    NginxTwoHosts,
};

class WebServer {
public:
    // Starts lighttpd ($LIGHTTPD, else /usr/sbin/lighttpd) or nginx with
    // the program (by default cgiProgram()); throws std::runtime_error with
    // the server's log when it does not answer within 10 seconds.
    explicit WebServer(const std::string& configText, const std::string& program = "",
                       Gateway gateway = Gateway::Cgi);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    int port() const { return port_; }
    // NginxTwoHosts: ends the worker of host 0 or 1 at once (SIGKILL).
    void killHost(int host);
    // The program's standard error, as the server kept it (with FastCGI:
    // the server's error log, which holds it).
    std::string programErrors() const;

    // One request to the program: a POST of a form body, or a GET of a
    // query; headers: the request's header lines ("Name: value\r\n"), Host
    // included, instead of "Host: 127.0.0.1".
    HttpResponse post(const std::string& body, const std::string& headers = "") const;
    HttpResponse get(const std::string& query, const std::string& headers = "") const;

private:
    HttpResponse send(const std::string& request) const;
    bool start();
    void stop();

    bool startNginx();
    std::string startHosts();
    pid_t launch(const std::vector<std::string>& argv, const std::string& out);

    Gateway gateway_;
    pid_t spawner_ = -1;
    std::vector<pid_t> hosts_;
    std::string state_;
    std::string program_;
    std::string configText_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace quorlex::test

#endif
