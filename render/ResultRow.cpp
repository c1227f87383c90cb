// The result row of one entry in the search result list: the name heading
// (inside the directory link), the cells of the result-list fields and the
// entry's action links, laid out per page type.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "render/Page.h"
#include "text/Markup.h"
#include "render/AttributeLinks.h"
#include "render/OutputPasses.h"

using std::endl;

namespace {

// The table's tags are written as text: a row is many of them, and each
// cgicc element would be built, rendered and freed for a few bytes.
void openCell(const Page& request, PageStyle page)
{
    switch (page) {
    case PageStyle::HtmlExtra: request.out << "<td>"; break;
    case PageStyle::HtmlMinimal: request.out << cgicc::br(); break;
    case PageStyle::WmlMinimal: request.out << "<p>"; break;
    case PageStyle::Unnamed:
    case PageStyle::Html5: break; // html5/ writes its own result rows
    }
}

void closeCell(const Page& request, PageStyle page)
{
    if (page == PageStyle::HtmlExtra) {
        request.out << "</td>";
    } else if (page == PageStyle::WmlMinimal) {
        request.out << "</p>";
    }
}

// The first field cell follows the name heading.
int firstCellPosition(const Page& request)
{
    const int names = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    if (names > 0) {
        return names + 1;
    }
    return names == 0 ? 2 : 1;
}

void writeFieldCells(const Page& request, const CollectedEntry& entry, PageStyle page)
{
    for (int j = firstCellPosition(request); j < request.settings.getFieldCount(); ++j) {
        if (!request.settings.field(j).inResultList) {
            continue;
        }
        const bool shown = entry.at(j).displayable;
        if (!shown && page == PageStyle::Unnamed) {
            continue;
        }
        openCell(request, page);
        if (shown) {
            writeFieldValues(request, entry, j, ValueStyle{false, true, page == PageStyle::WmlMinimal ? "<br/>" : "<br>"});
        } else {
            request.out << "<i>none</i>";
        }
        closeCell(request, page);
    }
}

// The program's links of one row: the script's address and the domain,
// around the key and value that each link carries. A WML deck is XML, so
// there the separator of the two is written as a character reference.
struct ProgramLinks {
    PageStyle page;
    std::string script; // the request's script address, escaped for the attribute
    std::string domain; // "&quorlexdomain=" and the domain name

    ProgramLinks(const Page& request, PageStyle page)
        : page(page), script(markup::attr(request.scriptAddress(), request.dialect())),
          domain((page == PageStyle::WmlMinimal ? "&amp;" : "&") + std::string("quorlexdomain=") + markup::url(request.domain))
    {
    }

    // The link's opening tag; codedValue is the value through markup::url.
    void writeOpening(const Page& request, const char* key, const std::string& codedValue) const
    {
        request.out << "<a href=\"" << script << key << '=' << codedValue << domain << "\">";
    }
};

// Display and VCard: a cell of its own on every page type.
void writeEntryLink(const Page& request, const ProgramLinks& links, const char* key,
                    const std::string& codedValue, const char* text)
{
    openCell(request, links.page);
    links.writeOpening(request, key, codedValue);
    request.out << text;
    closeCell(request, links.page);
}

// Modify and Delete, which WML decks never offer.
void writeChangeLink(const Page& request, const ProgramLinks& links, const char* key,
                     const std::string& codedValue, const char* text)
{
    const bool extra = links.page == PageStyle::HtmlExtra;
    if (extra) {
        request.out << "<td>";
    } else {
        request.out << "<br/>" << endl;
    }
    links.writeOpening(request, key, codedValue);
    request.out << text;
    if (extra) {
        request.out << "</td>";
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

void writeMapCell(const Page& request, const CollectedEntry& entry, PageStyle page)
{
    if (page == PageStyle::HtmlExtra) {
        request.out << "<td>";
    }
    // A WML deck is XML: the query's separators become character references
    // and the empty cell's line break closes itself.
    const bool deck = page == PageStyle::WmlMinimal;
    if (deck) {
        request.out << "<p>";
    }
    if (std::optional<std::string> url = entry.address.mapUrl(request.settings.map())) {
        if (deck) {
            *url = ampersandsAsReferences(*url);
        }
        request.out << "<a href=\"" << *url << "\">" << request.settings.map().linkText << "</a>";
    } else {
        request.out << (deck ? "<br/>" : "<br>");
    }
    if (page == PageStyle::HtmlExtra) {
        request.out << "</td>";
    } else if (deck) {
        request.out << "</p>";
    }
}

void writeActionLinks(const Page& request, const CollectedEntry& entry, PageStyle page)
{
    const ProgramLinks links(request, page);
    const std::string key = markup::url(entry.key().value); // in three of the links
    if (request.settings.getDisplayFullInfoLink()) {
        writeEntryLink(request, links, "info", key, "Display</a>");
    }
    if (request.settings.getUpdateModify() && page != PageStyle::WmlMinimal) {
        writeChangeLink(request, links, "createupdateform", key, "<font color=\"#ff0000\">Modify</font></a>");
    }
    if (request.settings.getDeleteEntry() && page != PageStyle::WmlMinimal) {
        writeChangeLink(request, links, "createdeleteform", markup::url(entry.dn),
                        "<font color=\"#ffff66\"><B>Delete</B></font></A>");
    }
    if (request.settings.getDisplayMapURL()) {
        writeMapCell(request, entry, page);
    }
    if (request.settings.getDisplayVcard()) {
        // A deck's link holds text alone.
        writeEntryLink(request, links, "vcard", key,
                       page == PageStyle::WmlMinimal ? "VCard</a>" : "<font color=\"#009900\">VCard</font></a>");
    }
}

void writeNameCell(const Page& request, const CollectedEntry& entry, PageStyle page)
{
    if (page == PageStyle::HtmlExtra) {
        request.out << "<tr><td>";
    } else if (page == PageStyle::WmlMinimal) {
        request.out << "<p><big>"; // the row's heading, in the deck's paragraph form
    }
    const bool directoryLink = request.settings.getAllowURLAccess();
    if (directoryLink) {
        request.out << directoryLinkOpening(request, entry.dn);
    }
    request.out << nameHeading(request, entry, RenderMode::ResultRow);
    if (directoryLink) {
        request.out << kDirectoryLinkClosing;
    }
    if (page == PageStyle::HtmlExtra) {
        request.out << "</td>";
    } else if (page == PageStyle::WmlMinimal) {
        request.out << "</big></p>";
    }
}

void writeRowEnd(const Page& request, PageStyle page)
{
    if (page == PageStyle::HtmlExtra) {
        request.out << "</tr>" << endl;
    } else if (page == PageStyle::HtmlMinimal) {
        request.out << cgicc::br() << cgicc::hr() << endl;
    }
}

} // namespace

void writeResultRow(const Page& request, const CollectedEntry& entry)
{
    const PageStyle page = request.style;
    writeNameCell(request, entry, page);
    writeFieldCells(request, entry, page);
    writeActionLinks(request, entry, page);
    writeRowEnd(request, page);
}
