// The information page of an entry: every field that has the information
// flag, one labelled row each, below the entry's name heading.

#include <iostream>


#include "render/Page.h"
#include "render/ResultListing.h"
#include "render/Actions.h"
#include "render/PageFrame.h"
#include "text/Markup.h"
#include "render/AttributeLinks.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"

using std::endl;

namespace {

// The value cell's content: every value that can be shown as text, with
// its telephony links; values that cannot be shown leave the cell empty.
// Mail values are written as text. Decks separate values as XML wants.
void writeInformationValues(const Page& request, const CollectedEntry& entry, int position)
{
    const bool deck = request.wmlPage();
    // The first flag lets appendWtaiLinks give the Dial link its empty title when the record has
    // dialTitle set.
    writeFieldValues(request, entry, position, ValueStyle{true, false, deck ? "<br/>" : "<br>"});
}

// Writes a table row when extra is set, a paragraph of its own in a deck, and plain lines
// otherwise. The label is written even if the field has no displayable value.
void writeInformationRow(const Page& request, const CollectedEntry& entry, int position, bool extra)
{
    const bool deck = request.wmlPage();
    if (extra) {
        request.out << "<tr><td bgcolor=\"silver\" >";
    } else if (deck) {
        request.out << "<p>";
    }
    request.out << request.settings.field(position).label << ":";
    if (extra) {
        request.out << "</td><td>";
    } else {
        request.out << "<br/>" << endl;
    }
    writeInformationValues(request, entry, position);
    if (extra) {
        request.out << "</td></tr>" << endl;
    } else {
        request.out << (deck ? "<br/></p>" : "<br/>") << endl;
    }
}

void writeBlockOpening(const Page& request, const CollectedEntry& entry, bool extra)
{
    const bool deck = request.wmlPage();
    if (extra) {
        request.out << "<h3>";
    } else if (deck) {
        request.out << "<p><b>";
    }
    // With InfoDisplayNumberOfConcatenationAttributes at 0 this is empty in the FullInfo mode, but
    // the markup around it is written all the same.
    request.out << nameHeading(request, entry, RenderMode::FullInfo);
    if (deck) {
        request.out << "</b><br/></p>" << endl;
    } else if (extra) {
        request.out << "</h3><dl><dd>" << endl << "<font size=-1>" << endl;
        request.out << request.toggle(markup::Switch::Table, {{"cellspacing", "2"}, {"cellpadding", "2"}}) << endl;
    } else {
        request.out << "<br/>" << endl;
    }
}

void writeBlockClosing(const Page& request, bool extra)
{
    if (extra) {
        // Pairs with the Table toggle in writeBlockOpening, so both have to run once per block and
        // with the same value of extra.
        request.out << request.toggle(markup::Switch::Table) << endl;
        request.out << request.toggle(markup::Switch::P) << "</font>" << endl << "</dl>" << endl;
    } else if (request.wmlPage()) {
        request.out << "<p><br/></p>" << endl;
    } else {
        request.out << "<br/>" << endl;
    }
}

void writeReturnLink(const Page& request)
{
    const std::string& returnLink = request.settings.getUrlReturnLink();
    if (returnLink.empty() || !request.htmlPage()) {
        return;
    }
    // The slash is added here, so the setting is expected without a leading one:
    // "staff/index.html" gives the server URL, a slash and staff/index.html.
    request.out << "<br />" << "<a href=\"" << markup::attr(request.serverUrl()) << "/" << returnLink
                << "\">Return</A>" << "<br />";
}

} // namespace

void writeInformationBlock(const Page& request, const CollectedEntry& entry)
{
    // Asked once and handed to the opening, the rows and the closing, because the rows fit only
    // the table that the opening starts.
    const bool extra = request.extraPage();
    writeBlockOpening(request, entry, extra);
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        // The flag is tested again because the collection also takes positions 0 to 3 without it;
        // those serve the key, the heading and the telephony links.
        if (request.settings.field(j).inInformation) {
            writeInformationRow(request, entry, j, extra);
        }
    }
    writeBlockClosing(request, extra);
}

// Writes straight to the response, so the calls stand in page order. The submitted key reaches the
// search only as the filter that keyFilter makes of it, and FullInfo is the mode for which
// renderEntry calls writeInformationBlock.
void showInformation(Page& request, const cgicc::FormEntry& info)
{
    writePageHeader(request, "Database Information.", "info");
    request.writeFullHeading(request.settings.getOrgName() + ": Database Information");
    listEntries(request, RenderMode::FullInfo, keyFilter(info.getValue()));
    writeReturnLink(request);
    writePageFooter(request);
}
