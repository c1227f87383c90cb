// The program's global objects. They are defined, in construction order,
// beside main: the domain settings, the request's form data and the
// request's domain name; then the action object.
#pragma once

#include <string>

#include <cgicc/Cgicc.h>

#include "config/DomainSettings.h"

class Actions;

extern DomainSettings settings;
extern cgicc::Cgicc formData;
extern std::string currentDomain;
extern Actions actions;
