// The result row of one entry in the search result list.

#include "render/ResultRow.h"

#include "render/OutputPasses.h"
#include "render/Page.h"
#include "search/EntryValues.h"
#include "text/Markup.h"

namespace {

// The rows of full HTML pages are table rows; minimal pages put a line
// break before each cell and a rule after the row; a deck, which is XML,
// writes paragraphs and self-closing breaks. Html5 writes its own rows
// (html5/); other page types get the bare contents.
const ResultRows::Layout kTableRows{
    "<tr><td>", "</td>", "<td>", "</td>", "<td>", "</td>", "<td>", "</td>", "<br>", "<br>",
    "<font color=\"#009900\">VCard</font></a>", "</tr>\n", true, false, false,
};
const ResultRows::Layout kMinimalRows{
    "", "", "<br />", "", "<br/>\n", "", "", "", "<br>", "<br>",
    "<font color=\"#009900\">VCard</font></a>", "<br /><hr />\n", true, false, false,
};
const ResultRows::Layout kDeckRows{
    "<p><big>", "</big></p>", "<p>", "</p>", "", "", "<p>", "</p>", "<br/>", "<br/>",
    "VCard</a>", "", false, false, true,
};
const ResultRows::Layout kBareRows{
    "", "", "", "", "<br/>\n", "", "", "", "<br>", "<br>",
    "<font color=\"#009900\">VCard</font></a>", "", true, true, false,
};

const ResultRows::Layout& layoutOf(PageStyle style)
{
    switch (style) {
    case PageStyle::HtmlExtra: return kTableRows;
    case PageStyle::HtmlMinimal: return kMinimalRows;
    case PageStyle::WmlMinimal: return kDeckRows;
    default: return kBareRows;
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

void appendAmpersandsAsReferences(std::string& out, const std::string& url)
{
    for (char c : url) {
        if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
}

} // namespace

ResultRows::ResultRows(const Page& request) : request(request), layout(layoutOf(request.style))
{
    const DomainSettings& settings = request.settings;
    for (int j = firstCellPosition(request); j < settings.getFieldCount(); ++j) {
        if (settings.field(j).inResultList) {
            fields.push_back({j, valueRecords(settings, settings.field(j).attribute)});
        }
    }
    directoryLink = "<a href=\"ldap://" + settings.getLdapServer() + "/";
    const std::string script = "<a href=\"" + markup::attr(request.scriptAddress(), request.dialect());
    infoLink = script + "info=";
    updateLink = script + "createupdateform=";
    deleteLink = script + "createdeleteform=";
    vcardLink = script + "vcard=";
    domainEnd = (layout.deck ? "&amp;" : "&") + std::string("quorlexdomain=") + markup::url(request.domain) + "\">";
}

void ResultRows::write(const CollectedEntry& entry)
{
    row.clear();
    writeNameCell(entry);
    writeFieldCells(entry);
    writeActionLinks(entry);
    row += layout.rowEnd;
    request.response.write(row);
}

void ResultRows::writeNameCell(const CollectedEntry& entry)
{
    row += layout.nameOpen;
    const bool linked = request.settings.getAllowURLAccess();
    if (linked) {
        row += directoryLink;
        markup::appendText(row, entry.dn, request.dialect());
        row += "\">";
    }
    appendNameHeading(row, request, entry, RenderMode::ResultRow);
    if (linked) {
        row += kDirectoryLinkClosing;
    }
    row += layout.nameClose;
}

void ResultRows::writeFieldCells(const CollectedEntry& entry)
{
    const ValueStyle style{false, true, layout.valueSeparator};
    for (const Field& field : fields) {
        const bool shown = entry.at(field.position).displayable;
        if (!shown && layout.skipsMissing) {
            continue;
        }
        row += layout.cellOpen;
        if (shown) {
            appendFieldValues(row, request, entry, field.position, field.records, style);
        } else {
            row += "<i>none</i>";
        }
        row += layout.cellClose;
    }
}

void ResultRows::writeLink(const std::string& prefix, const std::string& codedValue, const char* text)
{
    row += prefix;
    row += codedValue;
    row += domainEnd;
    row += text;
}

void ResultRows::writeActionLinks(const CollectedEntry& entry)
{
    const DomainSettings& settings = request.settings;
    key.clear();
    markup::appendUrl(key, entry.key().value); // in three of the links
    if (settings.getDisplayFullInfoLink()) {
        row += layout.cellOpen;
        writeLink(infoLink, key, "Display</a>");
        row += layout.cellClose;
    }
    if (settings.getUpdateModify() && layout.changeLinks) {
        row += layout.changeOpen;
        writeLink(updateLink, key, "<font color=\"#ff0000\">Modify</font></a>");
        row += layout.changeClose;
    }
    if (settings.getDeleteEntry() && layout.changeLinks) {
        std::string dn;
        markup::appendUrl(dn, entry.dn);
        row += layout.changeOpen;
        writeLink(deleteLink, dn, "<font color=\"#ffff66\"><B>Delete</B></font></A>");
        row += layout.changeClose;
    }
    if (settings.getDisplayMapURL()) {
        writeMapCell(entry);
    }
    if (settings.getDisplayVcard()) {
        row += layout.cellOpen;
        writeLink(vcardLink, key, layout.vcardText);
        row += layout.cellClose;
    }
}

void ResultRows::writeMapCell(const CollectedEntry& entry)
{
    row += layout.mapOpen;
    if (std::optional<std::string> url = entry.address.mapUrl(request.settings.map())) {
        row += "<a href=\"";
        if (layout.deck) {
            appendAmpersandsAsReferences(row, *url);
        } else {
            row += *url;
        }
        row += "\">";
        row += request.settings.map().linkText;
        row += "</a>";
    } else {
        row += layout.noMap;
    }
    row += layout.mapClose;
}
