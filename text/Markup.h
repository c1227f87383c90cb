// The output vocabulary: every value that comes from the directory or the
// request is escaped at the point where it is written into markup.
#pragma once

#include <string>
#include <string_view>

namespace markup {

// Element text: & < > " ' become character references.
std::string text(std::string_view value);

// An attribute value between double quotes; the same references as text.
std::string attr(std::string_view value);

// A query-string component: URL-encoded, then escaped for the attribute it
// stands in.
std::string url(std::string_view value);

// True when a link or image target built from this value would run script
// in the browser (javascript:, vbscript:, data:, any case, leading blanks).
bool isScriptTarget(std::string_view value);

} // namespace markup
