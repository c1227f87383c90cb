// The page frame: the HTTP header and preamble, the footer and the error
// page of each page type, and the fixed texts they share with the version
// line.
#pragma once

#include <string>

#include "text/Message.h"

class Page;

namespace frame {

// The HTML 4.0 Strict declaration that every HTML page starts with.
inline constexpr const char* kHtmlDoctype =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">";
inline constexpr const char* kWmlDoctype =
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">";

} // namespace frame

// Header and preamble of the page, its title and id (the card of a deck).
void writePageHeader(const Page& request, const std::string& title, const std::string& pageId);
void writePageFooter(const Page& request);

// The page's heading: an h1 element on HTML pages; on a deck, whose
// content model has no heading, a paragraph in bold.
void writePageHeading(const Page& request, const std::string& text);
// The message as the HTML page types write it: its text escaped, a name in
// TT, a break as BR.
std::string htmlMessage(const Message& message);
// Writes the message to the error log as plain text; returns that text.
std::string logErrorMessage(const Message& message);
// A whole page of a classic page type that reports the message; the
// message also goes to the error log.
void writeErrorPage(const Page& request, const Message& message);
