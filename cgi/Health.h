// The health check of a load balancer: "?health" answers 200 and "ok" when
// the configuration file reads (and the named domain's section with it);
// "?health=directory&quorlexdomain=NAME" also reads the domain's directory's
// root DSE within the domain's bounds. Anything else answers 503 with the
// reason, as plain text that no cache keeps.
#pragma once

class Request;

// True for a request of the check: a "health" key, with a value or
// without ("?health").
bool asksForHealth(const Request& request);

void answerHealth(Request& request);
