// The result row of one entry in the search result list: the name heading
// (inside the directory link), the cells of the result-list fields and the
// entry's action links, laid out per page type.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Globals.h"
#include "cgi/Markup.h"
#include "cgi/TextHelpers.h"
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
    const std::string& attribute = settings.field(position).attribute;
    writeAttributeValue(attribute, field.value);
    const int wtai = settings.findWtaiAttribute(attribute);
    if (wtai >= 0) {
        writeWtaiLinks(settings.wtaiAttribute(wtai), field.value, entry.at(2).value, entry.at(3).value, false);
    }
}

void writeFieldCells(const CollectedEntry& entry, Page page)
{
    for (int j = firstCellPosition(); j < settings.getFieldCount(); ++j) {
        if (!settings.field(j).inResultList) {
            continue;
        }
        openCell(page);
        if (entry.at(j).displayable) {
            writeCellContent(entry, j);
        } else {
            cout << "<i>none</i>";
        }
        closeCell(page);
    }
}

// "<a href=\"base/cgi-bin/quorlex.cgi?key=value&quorlexdomain=domain\">";
// a WML deck is XML, so there the separator is written as a reference.
std::string programLink(Page page, const char* key, const std::string& value)
{
    return "<a href=\"" + ServerUrl(settings).build() + "/" + settings.getCgiBinPath() + "quorlex.cgi?" + key +
           "=" + markup::url(value) + (page == Page::Wml ? "&amp;" : "&") +
           "quorlexdomain=" + markup::attr(currentDomain) + "\">";
}

// Display and VCard: a cell of its own on every page type.
void writeEntryLink(Page page, const char* key, const std::string& value, const char* text)
{
    openCell(page);
    cout << programLink(page, key, value) << text;
    closeCell(page);
}

// Modify and Delete: never on WML decks.
void writeChangeLink(Page page, const char* key, const std::string& value, const char* text)
{
    if (page == Page::Extra) {
        cout << cgicc::td();
    } else {
        cout << "<br/>" << endl;
    }
    cout << programLink(page, key, value) << text;
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
}

void writeMapCell(Page page)
{
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
    if (const std::optional<std::string> url = mapAddress.mapUrl()) {
        cout << "<a href=\"" << *url << "\">" << mapAddress.getLinkText() << "</a>";
    } else {
        cout << "<br>";
    }
    if (page == Page::Extra) {
        cout << cgicc::td();
    }
}

void writeActionLinks(const CollectedEntry& entry, Page page)
{
    const std::string& key = entry.key().value;
    if (settings.getDisplayFullInfoLink()) {
        writeEntryLink(page, "info", key, "Display</a>");
    }
    if (settings.getUpdateModify() && page != Page::Wml) {
        writeChangeLink(page, "createupdateform", key, "<font color=\"#ff0000\">Modify</font></a>");
    }
    if (settings.getDeleteEntry() && page != Page::Wml) {
        writeChangeLink(page, "createdeleteform", entry.dn, "<font color=\"#ffff66\"><B>Delete</B></font></A>");
    }
    if (settings.getDisplayMapURL()) {
        writeMapCell(page);
    }
    if (settings.getDisplayVcard()) {
        writeEntryLink(page, "vcard", key, "<font color=\"#009900\">VCard</font></a>");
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
