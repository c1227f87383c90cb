// The page type a domain's pages are written in, decided once per request
// from the PageType setting. Writers ask the request's style; nothing else
// compares the setting's text.
#pragma once

#include <string>

enum class PageStyle {
    HtmlExtra,   // full HTML pages
    HtmlMinimal, // minimal HTML pages
    WmlMinimal,  // WML decks for WAP phones
    Html5,       // HTML5 pages for today's browsers and phones (html5/)
    Unnamed,     // any other PageType text: a plain-text notice, no page
};

// The style a PageType text names; letter case counts.
PageStyle pageStyleOf(const std::string& pageType);

// HtmlExtra and HtmlMinimal.
bool isHtml(PageStyle style);
