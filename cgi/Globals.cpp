// The global objects, in the order in which they must be constructed: the
// map record and the settings before the form data, the request's domain
// name after it.

#include "cgi/Globals.h"

#include "cgi/Actions.h"

MapAddress mapAddress;
DomainSettings settings;
cgicc::Cgicc formData;
std::string currentDomain;
Actions actions;
