// The Html5 page type's answer to a request: the first action key that the
// request gives, in the dispatcher's order, runs and writes the one whole
// response (a page or a redirect); a request without one gets the page
// that says so.
#pragma once

#include <functional>

#include "html5/Pages.h"

namespace html5 {

void serveRequest(const PageContext& context, const std::function<void()>& sendCard);

} // namespace html5
