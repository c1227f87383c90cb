// quorlex.cgi: started by the web server once per request.

#include "cgi/Dispatch.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
