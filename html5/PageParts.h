// Pieces that several Html5 pages share: quoted and paragraph text, the
// way back, the page with the request's search box, failure messages and
// form parts.
#pragma once

#include <string>

#include "html5/Document.h"
#include "search/Listing.h"
#include "html5/Pages.h"

class DomainSettings;

namespace html5 {

// A request or directory value between the quotation marks of the page's
// language, escaped (and isolated where the domain offers languages).
std::string quoted(const DomainSettings& settings, const std::string& value);

std::string paragraph(const std::string& markup, const char* className = nullptr);

// The start page when the domain names one; the search box of every page
// is the other way on.
std::string wayBack(const DomainSettings& settings);

// A page whose search box shows the request's search.
Document newPage(const PageContext& context, const std::string& title);

// The page's heading and its message of failure, with the status.
void problem(Document& page, Status status, const std::string& heading, const std::string& message);

// The page for a directory that could not be reached, refused the site's
// identity or could not search (502), with the way back.
void directoryProblem(const PageContext& context, Document& page, const Listing& listing);
void directoryProblem(const PageContext& context, Document& page, Outcome outcome, int ldapResult);

// Form parts: a hidden input, the opening of a change form (posting to the
// program, with the domain; multipart with upload, for a file input), and
// a password input that the browser never fills in again.
std::string hidden(const std::string& name, const std::string& value);
std::string formOpening(const PageContext& context, bool upload = false);
std::string passwordInput(const char* name, const char* label);

} // namespace html5
