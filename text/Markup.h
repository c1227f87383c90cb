// The output vocabulary: every value that comes from the directory or the
// request is escaped at the point where it is written into markup.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace markup {

// HTML pages, or WML decks, which are XML and read "$" as a variable.
enum class Dialect { Html, Wml };

// Element text: & < > " ' become character references. In a deck "$"
// becomes "$$", and what XML cannot carry is left out (see deckText).
std::string text(std::string_view value, Dialect dialect = Dialect::Html);

// An attribute value between double quotes; the same as text.
std::string attr(std::string_view value, Dialect dialect = Dialect::Html);

// text() and url() appended to what out holds: the writers of long lists
// build each row in one string, with no string per value.
void appendText(std::string& out, std::string_view value, Dialect dialect = Dialect::Html);
void appendUrl(std::string& out, std::string_view value);

// Text that is markup already, made fit for a deck: bytes that are not
// UTF-8, control characters other than tab, line feed and carriage return
// (and the characters XML has no place for) are left out; "$" becomes "$$".
std::string deckText(std::string_view markup);

// A whole HTML5 document made fit for its parser: with a UTF-8 charset,
// bytes that are not UTF-8 and the characters HTML forbids (control
// characters other than tab, line feed, form feed and carriage return,
// U+007F to U+009F, U+FFFE, U+FFFF) become U+FFFD, as a browser would
// show them; with another charset the single-byte control characters do.
std::string documentText(std::string_view page, bool utf8);

// The length of the well-formed UTF-8 sequence at the start of text and its
// code point; 0 when the first byte starts none (stray continuation byte,
// overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t utf8Sequence(std::string_view text, char32_t& codePoint);

// A query-string component: URL-encoded, then escaped for the attribute it
// stands in.
std::string url(std::string_view value);

// True when a link or image target built from this value would run script
// in the browser (javascript:, vbscript:, data:, any case, leading blanks).
bool isScriptTarget(std::string_view value);

} // namespace markup

namespace markup {

// The switching elements of the classic pages. Written without content,
// such an element opens when it is closed and closes when it is open, so
// a tag depends on what the page wrote before: the classic page types'
// bytes were made that way. Only the elements whose state depends on the
// path taken are left here (a page that ends early leaves its document or
// its table open; a paragraph opens or closes wherever a page stopped); the
// others are written as fixed tags. Each page keeps this state of its
// own, and nothing carries over from one request to the next.
enum class Switch { Html, Body, Table, P, Count };

// An attribute of an opening tag, written as it stands (the program's
// texts and the administrator's settings, which are markup already).
struct Attribute {
    const char* name;
    std::string value;
};

class Switches {
public:
    // "<name attributes>" when the element is closed, else "</name>"; the
    // attributes of a closing tag are dropped.
    std::string next(Switch element, std::initializer_list<Attribute> attributes = {});

private:
    bool open[static_cast<int>(Switch::Count)] = {};
};

// An element that closes itself: "<name />", or "<name attributes  />".
std::string empty(const char* name, std::initializer_list<Attribute> attributes = {});

} // namespace markup
