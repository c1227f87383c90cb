// The page frame: HTTP header and preamble, footer and the error page, per
// page type.

#include "render/PageFrame.h"

#include "config/ProgramVersion.h"
#include "render/Page.h"
#include "text/ErrorLog.h"
#include "text/Markup.h"

using std::endl;

namespace {

std::string htmlCreditLine()
{
    return std::string("Quorlex \"") + version::kEditionLabel + "\" version from Tovarin";
}

std::string wmlCreditLine() { return std::string("Quorlex \"") + version::kEditionLabel + "\" from Tovarin"; }

// The Content-Type header line with the pages' charset, when there is one:
// without it browsers guess, and decoded UTF-8 pages as windows-1252.
void writeContentType(const Page& request, const char* mediaType)
{
    // The second line end below writes the blank line that closes the HTTP header, so further
    // header lines would have to come before it.
    request.out << "Content-Type: " << mediaType;
    if (!request.settings.getHtmlCharset().empty()) {
        request.out << "; charset=" << request.settings.getHtmlCharset();
    }
    request.out << endl << endl;
}

// HTTP header, document type, html and head openings and the charset line.
void writeHtmlPreamble(const Page& request)
{
    // The HTTP header has to precede the document. The head element is left open for the caller to
    // add its title and close it.
    writeContentType(request, "text/html");
    request.out << frame::kHtmlDoctype << endl;
    request.out << request.toggle(markup::Switch::Html, {{"lang", request.settings.getHtmlLang()}, {"dir", "LTR"}}) << endl;
    request.out << "<head>" << endl;
    request.out << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset="
                << request.settings.getHtmlCharset() << "\">" << endl;
}

void writeBodyOpening(const Page& request)
{
    // This first toggle of Body writes the opening tag and carries the colours; the footer's
    // toggle, without attributes, writes the closing one. The page remembers which is next, so
    // each page must pass here once.
    request.out << request.toggle(markup::Switch::Body, {{"bgcolor", request.settings.getBackgroundColor()},
                                                         {"text", request.settings.getTextColor()},
                                                         {"link", request.settings.getLinkColor()},
                                                         {"vlink", request.settings.getVLinkColor()}})
                << endl;
}

void writeWmlPreamble(const Page& request, const std::string& cardId, const std::string& cardTitle)
{
    writeContentType(request, "text/vnd.wap.wml");
    request.out << "<?xml version=\"1.0\"?>" << endl;
    request.out << frame::kWmlDoctype << endl;
    request.out << "<wml>" << endl;
    // Leaves the card and the deck open for the footer or the error page to close. With newcontext
    // the browser drops its variables when a go task enters the card; an input whose variable is
    // already set would ignore its value attribute.
    request.out << "<card id=\"" << cardId << "\" title=\"" << cardTitle << "\" newcontext=\"true\">" << endl;
}


void writeHtmlHeader(const Page& request, const std::string& title, bool extra)
{
    writeHtmlPreamble(request);
    request.out << "<title>"
                << (extra ? request.settings.getOrgName() + ": " + title : request.settings.getOrgName())
                << "</title>" << endl;
    request.out << markup::empty("meta", {{"name", "author"}, {"content", "Quorlex LDAP cgi interface - Tovarin"}}) << endl;
    request.out << "</head>" << endl;
    writeBodyOpening(request);
    if (extra) {
        request.out << "<h1>" << htmlCreditLine() << "</h1>" << request.toggle(markup::Switch::P) << endl;
        request.out << "For more information see the <a href=\"" << version::kHomePage
                    << "\">Quorlex home page</a> [<a href=\"" << version::kLicensePage << "\">license</a>]";
        // The full page toggles P three times and the minimal page once. Both counts are odd, so
        // the two branches leave the paragraph in the same state for whatever the page writes
        // next.
        request.out << request.toggle(markup::Switch::P) << "<hr />" << request.toggle(markup::Switch::P);
    } else {
        request.out << htmlCreditLine() << request.toggle(markup::Switch::P) << endl;
    }
}

// A whole document, from HTTP header to closing tags. It takes the place of header and footer: a
// footer call after it would toggle Body and Html once more and write opening tags again.
void writeHtmlErrorPage(const Page& request, const Message& message)
{
    writeHtmlPreamble(request);
    request.out << "<title>Quorlex configuration ERROR!</title>" << endl;
    request.out << markup::empty("meta", {{"name", "author"}, {"content", "Tovarin"}}) << endl;
    request.out << "</head>" << endl;
    writeBodyOpening(request);
    request.out << "<h1>Quorlex configuration ERROR!</h1>" << endl;
    request.out << "Message: " << htmlMessage(message) << endl;
    request.out << request.toggle(markup::Switch::Body) << request.toggle(markup::Switch::Html);
}

void writeWmlHeader(const Page& request, const std::string& title, const std::string& pageId)
{
    writeWmlPreamble(request, pageId, title);
    request.out << "<p>" << wmlCreditLine() << "</p>" << endl;
}

// The unnamed title and card id are there to match the header pointer in Frame.
void writePlainHeader(const Page& request, const std::string&, const std::string&)
{
    request.out << "Content-Type: text/plain" << endl << endl;
    request.out << "No PageType specified in Quorlex configuration file!" << endl;
}

void writeHtmlFooter(const Page& request)
{
    request.out << request.toggle(markup::Switch::Body) << request.toggle(markup::Switch::Html);
}

void writeWmlFooter(const Page& request) { request.out << "</card>" << endl << "</wml>" << endl; }

// Fills the footer slot of the plain frame, so that writePageFooter can call the pointer without a
// null check.
void writeNoFooter(const Page&) {}

// Declared ahead because the frame constants below take the addresses of these two functions,
// whose bodies follow further down, after deckMessage.
void writeWmlErrorPage(const Page& request, const Message& message);
void writePlainErrorPage(const Page& request, const Message& message);

// The frame of each classic page type; every other type gets the plain
// text notice (Html5 pages are whole documents of their own, html5/).
struct Frame {
    // Header and footer are used as a pair, while errorPage stands alone. Callers do not test the
    // pointers, so a new frame has to fill all three.
    void (*header)(const Page& request, const std::string& title, const std::string& pageId);
    void (*footer)(const Page& request);
    void (*errorPage)(const Page& request, const Message& message);
};

// Lambdas that capture nothing convert to plain function pointers. This one fixes the extra flag
// and drops the card id, for which HTML pages have no use.
const Frame kFullFrame{[](const Page& r, const std::string& t, const std::string&) { writeHtmlHeader(r, t, true); },
                       writeHtmlFooter, writeHtmlErrorPage};
const Frame kMinimalFrame{[](const Page& r, const std::string& t, const std::string&) { writeHtmlHeader(r, t, false); },
                          writeHtmlFooter, writeHtmlErrorPage};
const Frame kDeckFrame{writeWmlHeader, writeWmlFooter, writeWmlErrorPage};
const Frame kPlainFrame{writePlainHeader, writeNoFooter, writePlainErrorPage};

// The returned reference stays valid because the frames are constants of static storage. A style
// without a case of its own lands in the plain frame.
const Frame& frameOf(PageStyle style)
{
    switch (style) {
    case PageStyle::HtmlExtra: return kFullFrame;
    case PageStyle::HtmlMinimal: return kMinimalFrame;
    case PageStyle::WmlMinimal: return kDeckFrame;
    default: return kPlainFrame;
    }
}

} // namespace

// Has to come before any other output of the page, since it begins with the HTTP header.
void writePageHeader(const Page& request, const std::string& title, const std::string& pageId)
{
    frameOf(request.style).header(request, title, pageId);
}

// Picks the frame by style again, so the style must not change after the header, or the page would
// be closed with another type's tags.
void writePageFooter(const Page& request) { frameOf(request.style).footer(request); }

void writePageHeading(const Page& request, const std::string& text)
{
    if (request.wmlPage()) {
        request.out << "<p><b>" << markup::deckText(text) << "</b></p>" << endl;
    } else {
        // HTML pages take the text as markup and write it as it stands; only the deck branch
        // converts it.
        request.out << "<h1>" << text << "</h1>" << endl;
    }
}

// Only Value and Code parts are escaped. Text parts go out unchanged and may hold markup, so data
// belongs in one of the other two: a Code part "x" gives "<TT>x</TT>".
std::string htmlMessage(const Message& message)
{
    std::string out;
    for (const Message::Part& part : message.parts()) {
        switch (part.mark) {
        case Message::Mark::Text: out += part.text; break;
        case Message::Mark::Value: markup::appendText(out, part.text); break;
        case Message::Mark::Code: out += "<TT>" + markup::text(part.text) + "</TT>"; break;
        case Message::Mark::Break: out += "<BR>"; break;
        }
    }
    return out;
}

namespace {

// The message as a deck writes it: escaped for the deck, no markup.
std::string deckMessage(const Message& message)
{
    std::string out;
    for (const Message::Part& part : message.parts()) {
        switch (part.mark) {
        case Message::Mark::Text: out += markup::deckText(part.text); break;
        // Code shares the case of Value and loses its typewriter tags here, as the deck message
        // carries no markup.
        case Message::Mark::Value:
        case Message::Mark::Code: markup::appendText(out, part.text, markup::Dialect::Wml); break;
        // A line end inside the paragraph shows as white space, which still keeps the neighbouring
        // parts apart.
        case Message::Mark::Break: out += '\n'; break;
        }
    }
    return out;
}

} // namespace

// Writes the message to the error log behind the program's name and returns the plain text without
// that prefix.
std::string logErrorMessage(const Message& message)
{
    const std::string plain = message.plain();
    errorlog::write("quorlex: " + plain);
    return plain;
}

void writeErrorPage(const Page& request, const Message& message)
{
    // Logs first, so the log entry is made before any of the page is written. The page brings its
    // own HTTP header and therefore replaces writePageHeader.
    logErrorMessage(message);
    frameOf(request.style).errorPage(request, message);
}

namespace {

void writeWmlErrorPage(const Page& request, const Message& message)
{
    // The fixed card id "error" takes the place of the page id that a normal deck gets from its
    // caller. The lines below close card and deck, so no footer follows.
    writeWmlPreamble(request, "error", "Quorlex configuration ERROR!");
    request.out << "<p>Message: " << deckMessage(message) << "</p>" << endl;
    request.out << "</card>" << endl << "</wml>" << endl;
}

void writePlainErrorPage(const Page& request, const Message& message)
{
    // Declared as plain text, so the message goes out in its plain form, with neither tags nor
    // escaping.
    request.out << "Content-Type: text/plain" << endl << endl;
    request.out << "Quorlex configuration ERROR!" << endl;
    request.out << "Message: " << message.plain() << endl;
}

} // namespace
