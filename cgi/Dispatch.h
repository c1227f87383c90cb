// The request dispatcher: finds the domain, reads its configuration and
// runs the action of every action key the request carries.
#pragma once

int dispatchRequest(int argc, char** argv);
