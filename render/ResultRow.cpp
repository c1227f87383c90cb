// The result row of one entry in the search result list: the name heading
// (inside the directory link), the cells of the result-list fields and the
// entry's action links, laid out per page type.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Globals.h"
#include "text/Markup.h"
#include "cgi/ServerUrl.h"
#include "render/AttributeLinks.h"
#include "render/OutputPasses.h"

using std::cout;
using std::endl;

namespace {

enum class Page { Extra, Minimal, Wml, Other };

Page currentPage()
{
    const std::string& pageType = settings.getPageType();
    if (pageType == "HtmlExtra") {
        return Page::Extra;
    }
    if (pageType == "HtmlMinimal") {
        return Page::Minimal;
    }
    return pageType == "WmlMinimal" ? Page::Wml : Page::Other;
}

void openCell(Page page)
{
    switch (page) {
    case Page::Extra: cout << cgicc::td(); break;
    case Page::Minimal: cout << cgicc::br(); break;
    case Page::Wml: cout << "<p>"; break;
    case Page::Other: break;
    }
}

void closeCell(Page page)
{
    if (page == Page::Extra) {
        cout << cgicc::td();
    } else if (page == Page::Wml) {
        cout << "</p>";
    }
}

// The first field cell follows the name heading.
int firstCellPosition()
{
    const int names = settings.getInfoDisplayNumberOfConcatenationAttributes();
    if (names > 0) {
        return names + 1;
    }
    return names == 0 ? 2 : 1;
}

void writeCellContent(const CollectedEntry& entry, int position)
{
    const FieldValue& field = entry.at(position);
    if (field.isMail) {
        cout << mailLink(field.value);
        return;
    }
    writeFieldValue(entry, position, false);
}

void writeFieldCells(const CollectedEntry& entry, Page page)
{
    for (int j = firstCellPosition(); j < settings.getFieldCount(); ++j) {
        if (!settings.field(j).inResultList) {
            continue;
        }
        const bool shown = entry.at(j).displayable;
        if (!shown && page == Page::Other) {
            continue;
        }
        openCell(page);
        if (shown) {
            writeCellContent(entry, j);
        } else {
            cout << "<i>none</i>";
        }
        closeCell(page);
    }
}

// Base URL, "/", CgiBinPath and "quorlex.cgi?". Building the base URL looks
// the port up in the services database, so it is built once for all the
// rows of a listing (again only when the settings it comes from change).
const std::string& scriptAddress()
{
    static std::string builtFor;
    static std::string address;
    std::string source =
        settings.getWebServer() + '\n' + std::to_string(settings.getWebServerPort()) + '\n' + settings.getCgiBinPath();
    if (address.empty() || source != builtFor) {
        address = ServerUrl(settings).build() + "/" + settings.getCgiBinPath() + "quorlex.cgi?";
        builtFor = std::move(source);
    }
    return address;
}

// The program's links of one row: the script's address and the domain,
// around the key and value that each link carries. A WML deck is XML, so
// there the separator of the two is written as a character reference.
struct ProgramLinks {
    Page page;
    const std::string& script; // scriptAddress()
    std::string domain; // "&quorlexdomain=" and the domain name

    explicit ProgramLinks(Page page)
        : page(page), script(scriptAddress()),
          domain((page == Page::Wml ? "&amp;" : "&") + std::string("quorlexdomain=") + markup::url(currentDomain))
    {
    }

    std::string opening(const char* key, const std::string& value) const
    {
        return "<a href=\"" + script + key + "=" + markup::url(value) + domain + "\">";
    }
};

// Display and VCard: a cell of its own on every page type.
void writeEntryLink(const ProgramLinks& links, const char* key, const std::string& value, const char* text)
{
    openCell(links.page);
    cout << links.opening(key, value) << text;
    closeCell(links.page);
}

// Modify and Delete, which WML decks never offer.
void writeChangeLink(const ProgramLinks& links, const char* key, const std::string& value, const char* text)
{
    const bool extra = links.page == Page::Extra;
    if (extra) {
        cout << cgicc::td();
    } else {
        cout << "<br/>" << endl;
    }
    cout << links.opening(key, value) << text;
    if (extra) {
        cout << cgicc::td();
    }
}

std::string ampersandsAsReferences(const std::string& url)
{
    std::string out;
    for (char c : url) {
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    return out;
}

void writeMapCell(const CollectedEntry& entry, Page page)
{
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
    // A WML deck is XML: the query's separators become character references
    // and the empty cell's line break closes itself.
    if (std::optional<std::string> url = entry.address.mapUrl(settings.map())) {
        if (page == Page::Wml) {
            *url = ampersandsAsReferences(*url);
        }
        cout << "<a href=\"" << *url << "\">" << settings.map().linkText << "</a>";
    } else {
        cout << (page == Page::Wml ? "<br/>" : "<br>");
    }
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
}

void writeActionLinks(const CollectedEntry& entry, Page page)
{
    const ProgramLinks links(page);
    const std::string& key = entry.key().value;
    if (settings.getDisplayFullInfoLink()) {
        writeEntryLink(links, "info", key, "Display</a>");
    }
    if (settings.getUpdateModify() && page != Page::Wml) {
        writeChangeLink(links, "createupdateform", key, "<font color=\"#ff0000\">Modify</font></a>");
    }
    if (settings.getDeleteEntry() && page != Page::Wml) {
        writeChangeLink(links, "createdeleteform", entry.dn, "<font color=\"#ffff66\"><B>Delete</B></font></A>");
    }
    if (settings.getDisplayMapURL()) {
        writeMapCell(entry, page);
    }
    if (settings.getDisplayVcard()) {
        writeEntryLink(links, "vcard", key, "<font color=\"#009900\">VCard</font></a>");
    }
}

void writeNameCell(const CollectedEntry& entry, Page page)
{
    if (page == Page::Extra) {
        cout << cgicc::tr() << cgicc::td();
    }
    const bool directoryLink = settings.getAllowURLAccess();
    if (directoryLink) {
        cout << directoryLinkOpening(entry.dn);
    }
    cout << nameHeading(entry, RenderMode::ResultRow);
    if (directoryLink) {
        cout << kDirectoryLinkClosing;
    }
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
}

void writeRowEnd(Page page)
{
    if (page == Page::Extra) {
        cout << cgicc::tr() << endl;
    } else if (page == Page::Minimal) {
        cout << cgicc::br() << cgicc::hr() << endl;
    }
}

} // namespace

void writeResultRow(const CollectedEntry& entry)
{
    const Page page = currentPage();
    writeNameCell(entry, page);
    writeFieldCells(entry, page);
    writeActionLinks(entry, page);
    writeRowEnd(page);
}
