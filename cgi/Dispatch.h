// The request dispatcher: reads the form, finds the domain, reads its
// configuration and runs the handler of every action key the request
// carries.
#pragma once

#include <cgicc/CgiInput.h>

#include "render/Page.h"
#include "render/Response.h"

// The program's entry: the version line for "-v", otherwise the FastCGI
// loop when standard input is a listening socket, or one CGI run.
int runProgram(int argc, char** argv);

// Serves one request read through the input into the response, which it
// flushes at the end; with a worker's memory, searches read through its
// kept connections. Returns the exit status of a CGI run.
int serveRequest(cgicc::CgiInput& input, Response& response, WorkerMemory* worker = nullptr);
