// Attribute links: web links, images, WAP telephony, directory and mail links.

#include "render/AttributeLinks.h"

#include <iostream>

#include "cgi/Markup.h"

void writeAttributeValue(const std::string&, const std::string& value) { std::cout << markup::text(value); }

void writeWtaiLinks(const WtaiAttribute&, const std::string&, const std::string&, const std::string&, bool) {}

std::string phoneDigits(const std::string& text) { return text; }

std::string directoryLinkOpening(const std::string&) { return std::string(); }

std::string mailLink(const std::string& value) { return markup::text(value); }
