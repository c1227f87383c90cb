// The result row of one entry in the search result list.

#include "render/ResultRow.h"

#include "render/OutputPasses.h"
#include "render/Page.h"
#include "search/EntryValues.h"
#include "search/PostalAddress.h"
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
// Modify and Delete are switched off for decks whatever the domain's settings say, so their tags
// stay empty. Each paragraph closes itself, which leaves no row end to write.
const ResultRows::Layout kDeckRows{
    "<p><big>", "</big></p>", "<p>", "</p>", "", "", "<p>", "</p>", "<br/>", "<br/>",
    "VCard</a>", "", false, false, true,
};
// The one layout that leaves out a field without a shown value instead of writing "none".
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
    // Must agree with appendNameHeading on which fields the name cell has used. With names at 2
    // the cells begin at field 3; at 0 the heading shows field 1, so they begin at 2; a negative
    // count puts no field in the heading, so they begin at 1.
    const int names = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    if (names > 0) {
        return names + 1;
    }
    return names == 0 ? 2 : 1;
}

// Expects the raw address: an ampersand that already begins a reference would be escaped a second
// time.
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

// Keeps references to the request and to the response's buffer, so both must outlive the writer.
// Settings that shape the shared pieces are read once here.
ResultRows::ResultRows(const Page& request)
    : request(request), layout(layoutOf(request.style)), out(request.response.pending())
{
    const DomainSettings& settings = request.settings;
    for (int j = firstCellPosition(request); j < settings.getFieldCount(); ++j) {
        if (settings.field(j).inResultList) {
            fields.push_back({j, valueRecords(settings, settings.field(j).attribute)});
        }
    }
    linkedName = settings.getAllowURLAccess();
    nameHead = layout.nameOpen;
    nameTail = layout.nameClose;
    if (linkedName) {
        nameHead += "<a href=\"ldap://" + settings.getLdapServer() + "/";
        // The link's closing goes in front of the cell's, so that the link ends inside its cell.
        nameTail = kDirectoryLinkClosing + nameTail;
    }

    const std::string script = "<a href=\"" + markup::attr(request.scriptAddress(), request.dialect());
    const std::string domainEnd =
        (layout.deck ? "&amp;" : "&") + std::string("quorlexdomain=") + markup::url(request.domain) + "\">";
    // What follows one link's value and what leads to the next one's are
    // written as one piece.
    auto add = [&](LinkRun& run, const char* open, const char* key, bool byDn, const char* text, const char* close) {
        // Takes over the previous link's closing before the next line replaces it, so these two
        // lines cannot be swapped. With Display and Modify on, a row is written as first head,
        // key, second head, key, closing.
        run.links.push_back({run.closing + open + script + key, byDn});
        run.closing = domainEnd + text + close;
    };
    if (settings.getDisplayFullInfoLink()) {
        add(linksBeforeMap, layout.cellOpen, "info=", false, "Display</a>", layout.cellClose);
    }
    if (settings.getUpdateModify() && layout.changeLinks) {
        add(linksBeforeMap, layout.changeOpen, "createupdateform=", false, "<font color=\"#ff0000\">Modify</font></a>",
            layout.changeClose);
    }
    if (settings.getDeleteEntry() && layout.changeLinks) {
        // Delete is the link that carries the entry's DN; the others carry its key.
        add(linksBeforeMap, layout.changeOpen, "createdeleteform=", true,
            "<font color=\"#ffff66\"><B>Delete</B></font></A>", layout.changeClose);
    }
    mapCell = settings.getDisplayMapURL();
    mapHead = layout.mapOpen + std::string("<a href=\"");
    std::string mapStart;
    PostalAddress::appendMapUrlStart(mapStart, settings.map());
    if (layout.deck) {
        appendAmpersandsAsReferences(mapHead, mapStart);
    } else {
        mapHead += mapStart;
    }
    mapTail = "\">" + settings.map().linkText + "</a>" + layout.mapClose;
    noMapCell = layout.mapOpen + std::string(layout.noMap) + layout.mapClose;
    if (settings.getDisplayVcard()) {
        add(linksAfterMap, layout.cellOpen, "vcard=", false, layout.vcardText, layout.cellClose);
    }
    // The row's end is part of this closing, which writeActionLinks appends even when the run has
    // no links, so a row ends properly without a vCard link too.
    linksAfterMap.closing += layout.rowEnd;
}

void ResultRows::write(const CollectedEntry& entry)
{
    writeNameCell(entry);
    writeFieldCells(entry);
    key.clear();
    markup::appendUrl(key, entry.key().value);
    // An empty dn means that it has not been encoded for this entry yet; without the reset, a
    // Delete link would carry the previous entry's DN.
    dn.clear();
    writeActionLinks(entry, linksBeforeMap);
    if (mapCell) {
        writeMapCell(entry);
    }
    writeActionLinks(entry, linksAfterMap); // and the row's end
    // Called only once the row is complete, because it may hand the buffer to the sink and empty
    // it, while writeMapCell still needs its offset into the buffer to be valid.
    request.response.appended();
}

void ResultRows::writeNameCell(const CollectedEntry& entry)
{
    out += nameHead;
    if (linkedName) {
        markup::appendText(out, entry.dn, request.dialect());
        out += "\">";
    }
    appendNameHeading(out, request, entry, RenderMode::ResultRow);
    out += nameTail;
}

void ResultRows::writeFieldCells(const CollectedEntry& entry)
{
    const ValueStyle style{false, true, layout.valueSeparator};
    for (const Field& field : fields) {
        const bool shown = entry.at(field.position).displayable;
        if (!shown && layout.skipsMissing) {
            continue;
        }
        out += layout.cellOpen;
        if (shown) {
            appendFieldValues(out, request, entry, field.position, field.records, style);
        } else {
            // The placeholder keeps a cell in place, so that later cells stay under their headings
            // in a table.
            out += "<i>none</i>";
        }
        out += layout.cellClose;
    }
}

void ResultRows::writeActionLinks(const CollectedEntry& entry, const LinkRun& run)
{
    for (const ActionLink& link : run.links) {
        out += link.head;
        if (link.byDn) {
            if (dn.empty()) {
                markup::appendUrl(dn, entry.dn);
            }
            out += dn;
        } else {
            out += key;
        }
    }
    out += run.closing;
}

void ResultRows::writeMapCell(const CollectedEntry& entry)
{
    // The cell is written before it is known whether the address yields a map link. If it does
    // not, the buffer is cut back to this offset and the cell without a link takes its place. An
    // offset stays valid when the string reallocates, as a pointer would not.
    const std::size_t cellStart = out.size();
    out += mapHead;
    bool linked = false;
    if (layout.deck) {
        // A deck's query is built aside first, because its ampersands must become references
        // before it joins the row.
        mapTarget.clear();
        linked = entry.address.appendMapQuery(mapTarget, request.settings.map());
        appendAmpersandsAsReferences(out, mapTarget);
    } else {
        linked = entry.address.appendMapQuery(out, request.settings.map());
    }
    if (linked) {
        out += mapTail;
    } else {
        out.resize(cellStart);
        out += noMapCell;
    }
}
