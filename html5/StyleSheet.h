// The built-in stylesheet of the Html5 page type (html5/quorlex.css,
// compiled into the program so that a page never waits for a second file).
#pragma once

#include <string>

namespace html5 {
extern const char* const kStyleSheet;

// The text of the page's style element: the sheet after a line break.
const std::string& inlineStyleSheet();
}
