// The global objects, in the order in which they must be constructed: the
// settings before the form data, the request's domain name after it.

#include "cgi/Globals.h"

#include "cgi/Actions.h"

DomainSettings settings;
cgicc::Cgicc formData;
std::string currentDomain;
Actions actions;
