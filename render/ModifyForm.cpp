// The modify form of an entry: one text input per modifiable field, the
// bind identity inputs the domain asks for, and the hidden keys that the
// update reads back.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Request.h"
#include "search/Listing.h"
#include "cgi/PageFrame.h"
#include "cgi/Handlers.h"
#include "text/Markup.h"
#include "render/ModifyFormKeys.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"

using std::endl;

namespace {

// A field is offered for editing only when the form shows all it holds:
// nothing, or one value that can be shown as text. Submitting the form
// unchanged then never erases a value the user did not see.
bool isEditable(const FieldValue& field)
{
    return field.valueCount == 0 || (field.valueCount == 1 && field.displayable);
}

// The text input, and beside it what the input shows, so that the update
// can tell which fields the user changed: an attribute the reading identity
// cannot see shows empty, and posted back unchanged it must stay as it is.
void writeTextInput(const Request& request, const FieldDefinition& definition, const FieldValue& field)
{
    const std::string shown = field.displayable ? field.value : std::string();
    request.out << "<input type=\"text\" name=" << definition.attribute << " size=\"" << definition.inputSize << "\"";
    if (field.displayable) {
        request.out << " value=\"" << markup::attr(shown) << "\"";
    }
    request.out << ">";
    request.out << "<input type=\"hidden\" name=\"" << shownValueKey(definition.attribute) << "\" value=\""
         << markup::attr(shown) << "\">";
}

void writeFieldRow(const Request& request, const CollectedEntry& entry, int position)
{
    const FieldDefinition& definition = request.settings.field(position);
    const FieldValue& field = entry.at(position);
    request.out << cgicc::tr() << cgicc::td() << definition.label << ":" << cgicc::td() << cgicc::td();
    if (isEditable(field)) {
        writeTextInput(request, definition, field);
    } else {
        request.out << "(not editable here)";
    }
    request.out << cgicc::td() << cgicc::tr() << endl;
}

void writeFormHeading(const Request& request, const CollectedEntry& entry, bool extra)
{
    if (request.settings.getInfoDisplayNumberOfConcatenationAttributes() == 0) {
        return;
    }
    if (extra) {
        request.out << cgicc::h3();
    }
    request.out << nameHeading(request, entry, RenderMode::ModifyForm);
    if (extra) {
        request.out << cgicc::h3();
    }
}

void writeTableOpening(const Request& request)
{
    if (request.extraPage()) {
        request.out << cgicc::table().set("cellspacing", "2").set("cellpadding", "2") << endl;
    } else if (request.minimalPage()) {
        request.out << cgicc::table() << endl;
    }
}

void writeBindInputs(const Request& request)
{
    if (request.settings.getUpdateDnInput()) {
        request.out << "<br>Admin Id: " << "<input type=\"text\" name=\"updatebinddn\"";
        if (request.settings.getUpdateDefaultDisplayDn()) {
            request.out << " value=\"" << request.settings.getDefaultDisplayDn() << "\"";
        }
        request.out << ">" << endl;
    }
    if (request.settings.getUpdatePassword()) {
        request.out << "<br>Password: " << "<INPUT type=\"password\" name=\"updatepassword\">" << endl;
    }
}

} // namespace

void writeModifyForm(const Request& request, const CollectedEntry& entry)
{
    const bool extra = request.extraPage();
    writeFormHeading(request, entry, extra);
    if (extra) {
        request.out << "<dl><dd>" << endl << "<font size=-1>" << endl;
    }
    request.out << "<form method=\"post\" action=\"/" << request.settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    request.out << "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" << markup::attr(request.domain) << "\">";
    writeTableOpening(request);
    for (int j = 1; j < request.settings.getFieldCount(); ++j) {
        if (request.settings.field(j).modifiable) {
            writeFieldRow(request, entry, j);
        }
    }
    request.out << cgicc::table() << cgicc::p() << endl;
    writeBindInputs(request);
    request.out << "  <input type=\"submit\" value=\"Update User Data\">" << endl;
    request.out << "<input type=\"hidden\" name=\"entrydn\" value=\"" << markup::attr(entry.dn) << "\">" << endl;
    request.out << "<input type=\"hidden\" name=\"ldapcn\" value=\"" << markup::attr(entry.key().value) << "\">"
                << endl;
    request.out << "</form>" << endl;
    if (extra) {
        request.out << "</font>" << endl << "</dl>" << endl;
    }
}

void showModifyForm(Request& request, const cgicc::FormEntry& createupdateform)
{
    writePageHeader(request, "Modify database entry", "modify");
    request.out << cgicc::h1() << request.settings.getOrgName() << ": Modify database entry" << cgicc::h1() << endl;
    listEntries(request, request.settings.getLdapServer(), RenderMode::ModifyForm,
                keyFilter(createupdateform.getValue()));
    writePageFooter(request);
}
