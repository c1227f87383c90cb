// The modify form of an entry: one text input per modifiable field, the
// bind identity inputs the domain asks for, and the hidden keys that the
// update reads back.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "text/Markup.h"
#include "render/ModifyFormKeys.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"

using std::cout;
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
void writeTextInput(const FieldDefinition& definition, const FieldValue& field)
{
    const std::string shown = field.displayable ? field.value : std::string();
    cout << "<input type=\"text\" name=" << definition.attribute << " size=\"" << definition.inputSize << "\"";
    if (field.displayable) {
        cout << " value=\"" << markup::attr(shown) << "\"";
    }
    cout << ">";
    cout << "<input type=\"hidden\" name=\"" << shownValueKey(definition.attribute) << "\" value=\""
         << markup::attr(shown) << "\">";
}

void writeFieldRow(const CollectedEntry& entry, int position)
{
    const FieldDefinition& definition = settings.field(position);
    const FieldValue& field = entry.at(position);
    cout << cgicc::tr() << cgicc::td() << definition.label << ":" << cgicc::td() << cgicc::td();
    if (isEditable(field)) {
        writeTextInput(definition, field);
    } else {
        cout << "(not editable here)";
    }
    cout << cgicc::td() << cgicc::tr() << endl;
}

void writeFormHeading(const CollectedEntry& entry, bool extra)
{
    if (settings.getInfoDisplayNumberOfConcatenationAttributes() == 0) {
        return;
    }
    if (extra) {
        cout << cgicc::h3();
    }
    cout << nameHeading(entry, RenderMode::ModifyForm);
    if (extra) {
        cout << cgicc::h3();
    }
}

void writeTableOpening(const std::string& pageType)
{
    if (pageType == "HtmlExtra") {
        cout << cgicc::table().set("cellspacing", "2").set("cellpadding", "2") << endl;
    } else if (pageType == "HtmlMinimal") {
        cout << cgicc::table() << endl;
    }
}

void writeBindInputs()
{
    if (settings.getUpdateDnInput()) {
        cout << "<br>Admin Id: " << "<input type=\"text\" name=\"updatebinddn\"";
        if (settings.getUpdateDefaultDisplayDn()) {
            cout << " value=\"" << settings.getDefaultDisplayDn() << "\"";
        }
        cout << ">" << endl;
    }
    if (settings.getUpdatePassword()) {
        cout << "<br>Password: " << "<INPUT type=\"password\" name=\"updatepassword\">" << endl;
    }
}

} // namespace

void writeModifyForm(const CollectedEntry& entry)
{
    const std::string& pageType = settings.getPageType();
    const bool extra = pageType == "HtmlExtra";
    writeFormHeading(entry, extra);
    if (extra) {
        cout << "<dl><dd>" << endl << "<font size=-1>" << endl;
    }
    cout << "<form method=\"post\" action=\"/" << settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    cout << "<input type=\"hidden\" name=\"quorlexdomain\" value=\"" << markup::attr(currentDomain) << "\">";
    writeTableOpening(pageType);
    for (int j = 1; j < settings.getFieldCount(); ++j) {
        if (settings.field(j).modifiable) {
            writeFieldRow(entry, j);
        }
    }
    cout << cgicc::table() << cgicc::p() << endl;
    writeBindInputs();
    cout << "  <input type=\"submit\" value=\"Update User Data\">" << endl;
    cout << "<input type=\"hidden\" name=\"entrydn\" value=\"" << markup::attr(entry.dn) << "\">" << endl;
    cout << "<input type=\"hidden\" name=\"ldapcn\" value=\"" << markup::attr(entry.key().value) << "\">" << endl;
    cout << "</form>" << endl;
    if (extra) {
        cout << "</font>" << endl << "</dl>" << endl;
    }
}

int Actions::showModifyForm(const cgicc::FormEntry& createupdateform)
{
    const std::string& pageType = settings.getPageType();
    writePageHeader(pageType, "Modify database entry", "modify");
    cout << cgicc::h1() << settings.getOrgName() << ": Modify database entry" << cgicc::h1() << endl;
    listEntries(settings.getLdapServer(), RenderMode::ModifyForm,
                keyFilter(createupdateform.getValue()));
    writePageFooter(pageType);
    return 0;
}
