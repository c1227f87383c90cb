// The page frame: HTTP header and preamble, footer and the error page, per
// page type.

#include "cgi/PageFrame.h"

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "text/Markup.h"

using std::cout;
using std::endl;

namespace frame {

// Cgicc keeps the open or closed state of each of these elements in static data, and each output
// without content flips it. After a page that left one open, the next page's first use would write
// the closing tag; the reset makes it an opening tag again.
void resetElementStates()
{
    cgicc::html::reset();
    cgicc::head::reset();
    cgicc::body::reset();
    cgicc::title::reset();
    cgicc::h1::reset();
    cgicc::h2::reset();
    cgicc::h3::reset();
    cgicc::td::reset();
    cgicc::tr::reset();
    cgicc::table::reset();
    cgicc::p::reset();
    cgicc::colgroup::reset();
    cgicc::dl::reset();
    cgicc::dd::reset();
    cgicc::form::reset();
}

bool isHtmlPageType(const std::string& pageType) { return pageType == "HtmlExtra" || pageType == "HtmlMinimal"; }

} // namespace frame

namespace {

std::string htmlCreditLine()
{
    return std::string("Quorlex \"") + frame::kEditionLabel + "\" version from Tovarin";
}

std::string wmlCreditLine() { return std::string("Quorlex \"") + frame::kEditionLabel + "\" from Tovarin"; }

// The Content-Type header line with the pages' charset, when there is one:
// without it browsers guess, and decoded UTF-8 pages as windows-1252.
void writeContentType(const char* mediaType)
{
    // The charset is left out when none is configured, so that the header carries no empty
    // parameter.
    cout << "Content-Type: " << mediaType;
    if (!settings.getHtmlCharset().empty()) {
        cout << "; charset=" << settings.getHtmlCharset();
    }
    // The second line end is the blank line that closes the HTTP header: a header field written
    // after this call would land in the body.
    cout << endl << endl;
}

// HTTP header, document type, html and head openings and the charset line.
void writeHtmlPreamble()
{
    writeContentType("text/html");
    cout << frame::kHtmlDoctype << endl;
    // Only opens html, and the line below opens head. The caller adds its title and metadata,
    // writes head once more to close it, and then opens the body.
    cout << cgicc::html().set("lang", settings.getHtmlLang()).set("dir", "LTR") << endl;
    cout << cgicc::head() << endl;
    cout << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" << settings.getHtmlCharset() << "\">"
         << endl;
}

void writeBodyOpening()
{
    cout << cgicc::body()
                .set("bgcolor", settings.getBackgroundColor())
                .set("text", settings.getTextColor())
                .set("link", settings.getLinkColor())
                .set("vlink", settings.getVLinkColor())
         << endl;
}

void writeWmlPreamble(const std::string& cardId, const std::string& cardTitle)
{
    writeContentType("text/vnd.wap.wml");
    cout << "<?xml version=\"1.0\"?>" << endl;
    cout << frame::kWmlDoctype << endl;
    cout << "<wml>" << endl;
    cout << "<card id=\"" << cardId << "\" title=\"" << cardTitle << "\" newcontext=\"true\">" << endl;
}

// The error message without its HTML markup, for the decks and the plain
// text answer: line breaks become new lines, other tags are dropped.
std::string withoutTags(const std::string& message)
{
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '<') {
            out += message[i];
            continue;
        }
        // A "<" with no ">" after it starts no tag, so the rest of the message is kept as it
        // stands. For example, "a<BR>b <i>c</i> 1 < 2" gives "a", a new line, then "b c 1 < 2".
        const std::size_t close = message.find('>', i);
        if (close == std::string::npos) {
            out += message.substr(i);
            break;
        }
        const std::string tag = message.substr(i, close - i + 1);
        if (tag == "<BR>" || tag == "<br>") {
            out += '\n';
        }
        i = close;
    }
    return out;
}

// Turns the five character references back into their characters. "&amp;" must stay last in the
// table: "&amp;lt;" then ends as the text "&lt;", where an earlier turn would let it be decoded a
// second time, into "<".
std::string withoutReferences(std::string text)
{
    static const std::pair<const char*, char> references[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
    for (const auto& [reference, character] : references) {
        std::size_t at = 0;
        const std::string from(reference);
        while ((at = text.find(from, at)) != std::string::npos) {
            text.replace(at, from.size(), 1, character);
            // Moves past the character just written, so that the search does not read it again as
            // the start of another reference.
            ++at;
        }
    }
    return text;
}

} // namespace

// Writes everything up to the place where a page's content begins, and leaves the body (or the WML
// card) open for writePageFooter to close with the same page type. The page id is used by WML
// alone, as the card's id. An unknown page type gets a complete plain-text answer here, to which
// the footer adds nothing.
int Actions::writePageHeader(const std::string& pageType, const std::string& title, const std::string& pageId)
{
    const bool extra = pageType == "HtmlExtra";
    if (frame::isHtmlPageType(pageType)) {
        writeHtmlPreamble();
    } else if (pageType == "WmlMinimal") {
        writeWmlPreamble(pageId, title);
        cout << "<p>" << wmlCreditLine() << "</p>" << endl;
        return 0;
    } else {
        cout << "Content-Type: text/plain" << endl << endl;
        cout << "No PageType specified in Quorlex configuration file!" << endl;
        return 0;
    }
    // The first title element opens the tag and the second closes it, as with head and body. Only
    // HtmlExtra shows the page's own title, after the organisation's name; HtmlMinimal shows the
    // name alone.
    cout << cgicc::title() << (extra ? settings.getOrgName() + ": " + title : settings.getOrgName())
         << cgicc::title() << endl;
    cout << cgicc::meta().set("name", "author").set("content", "Quorlex LDAP cgi interface - Tovarin") << endl;
    cout << cgicc::head() << endl;
    writeBodyOpening();
    if (extra) {
        cout << cgicc::h1(htmlCreditLine()) << cgicc::p() << endl;
        cout << "For more information see the <a href=\"" << frame::kHomePage << "\">Quorlex home page</a> [<a href=\""
             << frame::kLicensePage << "\">license</a>]";
        // The first p closes the paragraph opened after the heading and the last one opens
        // another, so both HTML page types hand over with a paragraph open. A handler's next bare
        // cgicc::p() therefore writes a closing tag.
        cout << cgicc::p() << cgicc::hr() << cgicc::p();
    } else {
        cout << htmlCreditLine() << cgicc::p() << endl;
    }
    return 0;
}

int Actions::writePageFooter(const std::string& pageType)
{
    // Body and html were opened once by the header, so this second output closes them. It relies
    // on the page in between leaving both states alone.
    if (frame::isHtmlPageType(pageType)) {
        cout << cgicc::body() << cgicc::html();
    } else if (pageType == "WmlMinimal") {
        cout << "</card>" << endl << "</wml>" << endl;
    }
    return 0;
}

// Writes a whole response, header and closing tags included, so it stands in place of
// writePageHeader and writePageFooter and not between them. The message may hold HTML markup: each
// page type gets it in the form it can show, and the log gets the plain text whatever the type.
int Actions::writeErrorPage(const std::string& message)
{
    const std::string& pageType = settings.getPageType();
    // Tags go before references are decoded. In the other order "&lt;x&gt;" would first become
    // "<x>" and then be dropped as a tag; this way it reaches the log as "<x>".
    std::cerr << "quorlex: " << withoutReferences(withoutTags(message)) << std::endl;
    if (frame::isHtmlPageType(pageType)) {
        writeHtmlPreamble();
        cout << cgicc::title() << "Quorlex configuration ERROR!" << cgicc::title() << endl;
        cout << cgicc::meta().set("name", "author").set("content", "Tovarin") << endl;
        cout << cgicc::head() << endl;
        writeBodyOpening();
        cout << cgicc::h1("Quorlex configuration ERROR!") << endl;
        // Written as it is, so its tags take effect and its references show as characters.
        cout << "Message: " << message << endl;
        cout << cgicc::body() << cgicc::html();
    } else if (pageType == "WmlMinimal") {
        writeWmlPreamble("error", "Quorlex configuration ERROR!");
        // The tags are dropped but the references stay encoded, because the deck is XML and a bare
        // "<" or "&" would break it.
        cout << "<p>Message: " << withoutTags(message) << "</p>" << endl;
        cout << "</card>" << endl << "</wml>" << endl;
    } else {
        // Also reached when the page type is empty, so an error can be shown before any page type
        // is known.
        cout << "Content-Type: text/plain" << endl << endl;
        cout << "Quorlex configuration ERROR!" << endl;
        cout << "Message: " << withoutReferences(withoutTags(message)) << endl;
    }
    return 0;
}
