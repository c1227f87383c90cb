// The program's global objects, for unit tests that link the core library
// without the program's main.

#include "cgi/Globals.h"

#include "cgi/Actions.h"

DomainSettings settings;
cgicc::Cgicc formData;
std::string currentDomain;
Actions actions;
