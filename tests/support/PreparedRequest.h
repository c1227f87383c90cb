// A request prepared in-process for unit tests of the rendering code: the
// form of a query string (or posted body), the settings of a configuration
// text, and a response that collects what the code writes.
#ifndef QUORLEX_TESTS_SUPPORT_PREPAREDREQUEST_H
#define QUORLEX_TESTS_SUPPORT_PREPAREDREQUEST_H

#include <map>
#include <memory>
#include <string>

#include <cgicc/CgiInput.h>

#include "cgi/Request.h"
#include "render/Response.h"

namespace quorlex::test {

// The input of one request: CGI variables and a body.
class FixedInput : public cgicc::CgiInput {
public:
    FixedInput(std::map<std::string, std::string> variables, std::string body);
    size_t read(char* data, size_t length) override;
    std::string getenv(const char* name) override;

private:
    std::map<std::string, std::string> variables;
    std::string body;
    std::size_t offset = 0;
};

class PreparedRequest {
public:
    // A GET with the query string; the configuration text is read for the
    // domain. A message of the reader fails the test.
    explicit PreparedRequest(const std::string& configuration, const std::string& query = "",
                             const std::string& domain = "test");

    Request& request() { return *request_; }
    // What was written since the last call.
    std::string output();

private:
    std::string written;
    FixedInput input;
    Response response;
    std::unique_ptr<Request> request_;
};

} // namespace quorlex::test

#endif
