// One request as the web server hands it over: its form and its domain's
// settings are read into the page that the handlers write.
#pragma once

#include <string>

#include <cgicc/CgiInput.h>

#include "render/Page.h"
#include "text/Message.h"

class Request : public Page {
public:
    explicit Request(Response& response, WorkerMemory* kept = nullptr);
    ~Request();

    // Reads the form through the input. Returns an empty message, or the
    // message for the error page when the request cannot be read: a body
    // over the size limit (not read at all), a length that is no number, a
    // body shorter than its length, a multipart body that does not parse.
    Message readForm(cgicc::CgiInput& input);

    // Reads the configuration of the named domain and decides the page
    // style from it; an empty message, or the message for the error page.
    Message readSettings(const std::string& domainName);

    // The request's QUERY_STRING, as the web server passed it.
    std::string queryString() const;

    // The largest request body that is read.
    static constexpr std::size_t kBodyLimit = 1024 * 1024;

private:
    std::string configurationFile;
};

// The input of a CGI run: the process environment and standard input.
class CgiProcessInput : public cgicc::CgiInput {
public:
    // Reads exactly length bytes; a body that ends before throws.
    size_t read(char* data, size_t length) override;
    std::string getenv(const char* name) override;
};
