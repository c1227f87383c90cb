// The program's error log. Each message reaches standard error in one
// write(2), so that messages of requests served at the same time (several
// CGI processes on one log) never interleave; in a FastCGI worker standard
// error is the request's error stream (the FastCGI loop captures it).
//
// When the domain's settings ask for it (LogRequestContext:T), every
// message becomes one line that starts with the request it belongs to:
//   quorlex[PID] req=ID domain=NAME action=ACTION: text
// Otherwise its bytes are those the program always wrote.
#pragma once

#include <string>

namespace errorlog {

// The request in progress, as the log names it. Set by the request as it
// learns its domain and action; one request at a time per process.
struct RequestContext {
    std::string id;
    std::string domain;
    std::string action;
    bool shown = false;
};

// A new request id: 16 hexadecimal digits, random, different for every
// request.
std::string newRequestId();

// Starts (and ends) the request whose context prefixes the log's lines.
void beginRequest(const std::string& id);
void endRequest();
void setDomain(const std::string& domain, bool shown);
// The action of the form key that runs ("entrydn" is logged as "update").
void setAction(const std::string& key);

// Writes the message (with its final newline or without; a message may
// hold continuation lines) to the log in one write; an empty message
// writes nothing.
void write(const std::string& message);

// "what: the system's reason" for the errno value, as perror(3) words it.
void writeSystemFailure(const std::string& what, int error);

} // namespace errorlog
