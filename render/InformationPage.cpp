// The information page of an entry: every field that has the information
// flag, one labelled row each, below the entry's name heading.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "cgi/PageFrame.h"
#include "cgi/ServerUrl.h"
#include "render/AttributeLinks.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"

using std::cout;
using std::endl;

namespace {

bool isHtmlExtra() { return settings.getPageType() == "HtmlExtra"; }

// The value cell's content: the value through the value writer, followed by
// the telephony links when a WtaiAttribute applies. A value that cannot be
// shown as text leaves the cell empty; mail values are written as text.
void writeInformationValue(const CollectedEntry& entry, int position)
{
    const FieldValue& field = entry.at(position);
    if (!field.displayable) {
        return;
    }
    writeFieldValue(entry, position, true);
}

void writeInformationRow(const CollectedEntry& entry, int position, bool extra)
{
    if (extra) {
        cout << cgicc::tr() << cgicc::td().set("bgcolor", "silver");
    }
    cout << settings.field(position).label << ":";
    if (extra) {
        cout << cgicc::td() << cgicc::td();
    } else {
        cout << "<br/>" << endl;
    }
    writeInformationValue(entry, position);
    if (extra) {
        cout << cgicc::td() << cgicc::tr() << endl;
    } else {
        cout << "<br/>" << endl;
    }
}

void writeBlockOpening(const CollectedEntry& entry, bool extra)
{
    if (extra) {
        cout << cgicc::h3();
    }
    cout << nameHeading(entry, RenderMode::FullInfo);
    if (extra) {
        cout << cgicc::h3() << "<dl><dd>" << endl << "<font size=-1>" << endl;
        cout << cgicc::table().set("cellspacing", "2").set("cellpadding", "2") << endl;
    } else {
        cout << "<br/>" << endl;
    }
}

void writeBlockClosing(bool extra)
{
    if (extra) {
        cout << cgicc::table() << endl;
        cout << cgicc::p() << "</font>" << endl << "</dl>" << endl;
    } else {
        cout << "<br/>" << endl;
    }
}

void writeReturnLink()
{
    const std::string& returnLink = settings.getUrlReturnLink();
    if (returnLink.empty() || !frame::isHtmlPageType(settings.getPageType())) {
        return;
    }
    cout << cgicc::br() << "<a href=\"" << ServerUrl(settings).build() << "/" << returnLink << "\">Return</A>"
         << cgicc::br();
}

} // namespace

void writeInformationBlock(const CollectedEntry& entry)
{
    const bool extra = isHtmlExtra();
    writeBlockOpening(entry, extra);
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        if (settings.field(j).inInformation) {
            writeInformationRow(entry, j, extra);
        }
    }
    writeBlockClosing(extra);
}

int Actions::showInformation(const cgicc::FormEntry& info)
{
    const std::string& pageType = settings.getPageType();
    writePageHeader(pageType, "Database Information.", "info");
    if (isHtmlExtra()) {
        cout << cgicc::h1() << settings.getOrgName() << ": Database Information" << cgicc::h1() << endl;
    }
    listEntries(settings.getLdapServer(), RenderMode::FullInfo, keyFilter(info.getValue()));
    writeReturnLink();
    writePageFooter(pageType);
    return 0;
}
