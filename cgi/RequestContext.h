// What the actions share about their request and page: lookups of form
// keys (names compared without regard to case, the first matching entry
// counts) and the page type of the domain.
#pragma once

#include <string>

#include <cgicc/FormEntry.h>

// The form entry of a key that occurs, whatever its value; null otherwise.
const cgicc::FormEntry* occurringKey(const std::string& key);

// The form entry of a key that occurs with a non-empty value; null otherwise.
const cgicc::FormEntry* givenKey(const std::string& key);

// The domain's page type: one of the HTML page types, "HtmlExtra" and
// "HtmlMinimal".
bool htmlPage();
bool extraPage();
bool minimalPage();
