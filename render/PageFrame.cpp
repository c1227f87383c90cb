// The page frame: HTTP header and preamble, footer and the error page, per
// page type.

#include "render/PageFrame.h"
#include "config/ProgramVersion.h"


#include <cgicc/HTMLClasses.h>

#include "text/ErrorLog.h"
#include "render/Page.h"
#include "text/Markup.h"

using std::endl;

namespace frame {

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

} // namespace frame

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
    request.out << "Content-Type: " << mediaType;
    if (!request.settings.getHtmlCharset().empty()) {
        request.out << "; charset=" << request.settings.getHtmlCharset();
    }
    request.out << endl << endl;
}

// HTTP header, document type, html and head openings and the charset line.
void writeHtmlPreamble(const Page& request)
{
    writeContentType(request, "text/html");
    request.out << frame::kHtmlDoctype << endl;
    request.out << cgicc::html().set("lang", request.settings.getHtmlLang()).set("dir", "LTR") << endl;
    request.out << cgicc::head() << endl;
    request.out << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset="
                << request.settings.getHtmlCharset() << "\">" << endl;
}

void writeBodyOpening(const Page& request)
{
    request.out << cgicc::body()
                .set("bgcolor", request.settings.getBackgroundColor())
                .set("text", request.settings.getTextColor())
                .set("link", request.settings.getLinkColor())
                .set("vlink", request.settings.getVLinkColor())
         << endl;
}

void writeWmlPreamble(const Page& request, const std::string& cardId, const std::string& cardTitle)
{
    writeContentType(request, "text/vnd.wap.wml");
    request.out << "<?xml version=\"1.0\"?>" << endl;
    request.out << frame::kWmlDoctype << endl;
    request.out << "<wml>" << endl;
    request.out << "<card id=\"" << cardId << "\" title=\"" << cardTitle << "\" newcontext=\"true\">" << endl;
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

std::string withoutReferences(std::string text)
{
    static const std::pair<const char*, char> references[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
    for (const auto& [reference, character] : references) {
        std::size_t at = 0;
        const std::string from(reference);
        while ((at = text.find(from, at)) != std::string::npos) {
            text.replace(at, from.size(), 1, character);
            ++at;
        }
    }
    return text;
}

} // namespace

namespace {

void writeHtmlHeader(const Page& request, const std::string& title, bool extra)
{
    writeHtmlPreamble(request);
    request.out << cgicc::title()
                << (extra ? request.settings.getOrgName() + ": " + title : request.settings.getOrgName())
                << cgicc::title() << endl;
    request.out << cgicc::meta().set("name", "author").set("content", "Quorlex LDAP cgi interface - Tovarin") << endl;
    request.out << cgicc::head() << endl;
    writeBodyOpening(request);
    if (extra) {
        request.out << cgicc::h1(htmlCreditLine()) << cgicc::p() << endl;
        request.out << "For more information see the <a href=\"" << version::kHomePage
                    << "\">Quorlex home page</a> [<a href=\"" << version::kLicensePage << "\">license</a>]";
        request.out << cgicc::p() << cgicc::hr() << cgicc::p();
    } else {
        request.out << htmlCreditLine() << cgicc::p() << endl;
    }
}

void writeHtmlErrorPage(const Page& request, const std::string& message)
{
    writeHtmlPreamble(request);
    request.out << cgicc::title() << "Quorlex configuration ERROR!" << cgicc::title() << endl;
    request.out << cgicc::meta().set("name", "author").set("content", "Tovarin") << endl;
    request.out << cgicc::head() << endl;
    writeBodyOpening(request);
    request.out << cgicc::h1("Quorlex configuration ERROR!") << endl;
    request.out << "Message: " << message << endl;
    request.out << cgicc::body() << cgicc::html();
}

} // namespace

void writePageHeader(const Page& request, const std::string& title, const std::string& pageId)
{
    switch (request.style) {
    case PageStyle::HtmlExtra: writeHtmlHeader(request, title, true); break;
    case PageStyle::HtmlMinimal: writeHtmlHeader(request, title, false); break;
    case PageStyle::WmlMinimal:
        writeWmlPreamble(request, pageId, title);
        request.out << "<p>" << wmlCreditLine() << "</p>" << endl;
        break;
    case PageStyle::Unnamed:
        request.out << "Content-Type: text/plain" << endl << endl;
        request.out << "No PageType specified in Quorlex configuration file!" << endl;
        break;
    case PageStyle::Html5: break; // its pages are whole documents (html5/Document.h)
    }
}

void writePageFooter(const Page& request)
{
    switch (request.style) {
    case PageStyle::HtmlExtra:
    case PageStyle::HtmlMinimal: request.out << cgicc::body() << cgicc::html(); break;
    case PageStyle::WmlMinimal: request.out << "</card>" << endl << "</wml>" << endl; break;
    case PageStyle::Unnamed:
    case PageStyle::Html5: break;
    }
}

void writePageHeading(const Page& request, const std::string& text)
{
    if (request.wmlPage()) {
        request.out << "<p><b>" << markup::deckText(text) << "</b></p>" << endl;
    } else {
        request.out << cgicc::h1() << text << cgicc::h1() << endl;
    }
}

std::string plainErrorMessage(const std::string& message) { return withoutReferences(withoutTags(message)); }

std::string logErrorMessage(const std::string& message)
{
    const std::string plain = plainErrorMessage(message);
    errorlog::write("quorlex: " + plain);
    return plain;
}

void writeErrorPage(const Page& request, const std::string& message)
{
    logErrorMessage(message);
    switch (request.style) {
    case PageStyle::HtmlExtra:
    case PageStyle::HtmlMinimal: writeHtmlErrorPage(request, message); break;
    case PageStyle::WmlMinimal:
        writeWmlPreamble(request, "error", "Quorlex configuration ERROR!");
        request.out << "<p>Message: " << markup::deckText(withoutTags(message)) << "</p>" << endl;
        request.out << "</card>" << endl << "</wml>" << endl;
        break;
    case PageStyle::Unnamed:
        request.out << "Content-Type: text/plain" << endl << endl;
        request.out << "Quorlex configuration ERROR!" << endl;
        request.out << "Message: " << withoutReferences(withoutTags(message)) << endl;
        break;
    case PageStyle::Html5: break; // written by html5/ (cgi/Dispatch.cpp)
    }
}
