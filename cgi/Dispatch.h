// The request dispatcher: reads the form, finds the domain, reads its
// configuration and runs the handler of every action key the request
// carries.
#pragma once

#include <cgicc/CgiInput.h>

#include "directory/ConnectionKeeper.h"
#include "render/Response.h"

// The program's entry: the version line for "-v", otherwise the FastCGI
// loop when standard input is a listening socket, or one CGI run.
int runProgram(int argc, char** argv);

// Serves one request read through the input into the response, which it
// flushes at the end; searches read through the worker's kept connections
// when a keeper is given. Returns the exit status of a CGI run.
int serveRequest(cgicc::CgiInput& input, Response& response, directory::ConnectionKeeper* connections = nullptr);
