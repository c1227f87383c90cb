// What makes the Html5 pages safe as a web application: the response
// headers that keep other sites from framing a page or adding content to
// it, and the check that a change was posted from a page of this site.
#pragma once

#include <string>
#include <vector>

class Page;

namespace html5 {

// The header lines ("Name: value\n") of every Html5 response. The policy
// allows nothing from other origins: of the page's own inline elements
// only those whose text is given (they are allowed by their SHA-256
// hash), stylesheets and images of this site, forms posted to it; no
// framing, no base element.
// With ownScripts, also scripts of this site (the suggestions while typing,
// the modify form's "Add another"); with ownRequests, their requests to it
// (the suggestions).
std::string securityHeaders(const std::vector<std::string>& inlineStyles = {},
                            const std::vector<std::string>& inlineScripts = {}, bool ownScripts = false,
                            bool ownRequests = false);

// Whether the request comes from a page of another site: an Origin header
// naming another origin than the request's own, or, without one, a
// Sec-Fetch-Site of "cross-site".
bool fromAnotherSite(const Page& request);

} // namespace html5
