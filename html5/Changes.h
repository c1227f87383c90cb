// The changes of the Html5 page type: update, addition and deletion. Each
// carries its change out with the steps every page type shares, keeps a
// record of what it did and answers with a redirect (303 See Other) to the
// result page that shows the record. Reload and Back therefore show that
// page again and never send the change a second time. A change that fails
// changes nothing and answers at once with the page that says why: 400 for
// a request that lacks what the change needs or that the directory finds
// malformed, 403 for a refused password or right, 404 for an entry that is
// gone, 502 for a directory that cannot be reached, 500 for a fault of the
// server's own (a trigger data file that cannot be written).
#pragma once

#include <string>

#include "html5/Pages.h"

namespace html5 {

void updateAnswer(const PageContext& context, const std::string& entryDn);
void additionAnswer(const PageContext& context);
void deletionAnswer(const PageContext& context, const std::string& dn);

} // namespace html5
