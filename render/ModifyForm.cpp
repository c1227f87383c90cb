// The modify form of an entry: one text input per modifiable field, the
// bind identity inputs the domain asks for, and the hidden keys that the
// update reads back.

#include <cstdint>
#include <iostream>
#include <vector>


#include "render/Page.h"
#include "render/ResultListing.h"
#include "render/PageFrame.h"
#include "render/Actions.h"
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
    return field.values.empty() || (field.values.size() == 1 && field.displayable);
}

// The text input, and beside it what the input shows, so that the update
// can tell which fields the user changed: an attribute the reading identity
// cannot see shows empty, and posted back unchanged it must stay as it is.
void writeTextInput(const Page& request, const FieldDefinition& definition, const FieldValue& field)
{
    const std::string_view shown = field.displayable ? field.value : std::string_view();
    request.out << "<input type=\"text\" name=" << definition.attribute << " size=\"" << definition.inputSize << "\"";
    if (field.displayable) {
        request.out << " value=\"" << markup::attr(shown) << "\"";
    }
    request.out << ">";
    request.out << "<input type=\"hidden\" name=\"" << shownValueKey(definition.attribute) << "\" value=\""
         << markup::attr(shown) << "\">";
}

void writeFieldRow(const Page& request, const CollectedEntry& entry, int position)
{
    const FieldDefinition& definition = request.settings.field(position);
    const FieldValue& field = entry.at(position);
    request.out << "<tr><td>" << definition.label << ":</td><td>";
    if (isEditable(field)) {
        writeTextInput(request, definition, field);
    } else {
        request.out << "(not editable here)";
    }
    request.out << "</td></tr>" << endl;
}

void writeFormHeading(const Page& request, const CollectedEntry& entry, bool extra)
{
    if (request.settings.getInfoDisplayNumberOfConcatenationAttributes() == 0) {
        return;
    }
    if (extra) {
        request.out << "<h3>";
    }
    request.out << nameHeading(request, entry, RenderMode::ModifyForm);
    if (extra) {
        request.out << "</h3>";
    }
}

void writeTableOpening(const Page& request)
{
    if (request.extraPage()) {
        request.out << request.toggle(markup::Switch::Table, {{"cellspacing", "2"}, {"cellpadding", "2"}}) << endl;
    } else if (request.minimalPage()) {
        request.out << request.toggle(markup::Switch::Table) << endl;
    }
}

void writeBindInputs(const Page& request)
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

// The WML card's variables of one entry's form: the same names in two forms
// of one card would share their values, so they carry a tag of the DN.
class CardVariables {
public:
    explicit CardVariables(const std::string& dn)
    {
        std::uint32_t hash = 2166136261u; // FNV-1a
        for (const char c : dn) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        static const char digits[] = "0123456789abcdef";
        for (int shift = 28; shift >= 0; shift -= 4) {
            prefix += digits[(hash >> shift) & 15];
        }
    }

    // A WML variable name: letters, digits and "_" only, whatever the
    // attribute is called.
    std::string name(const std::string& what) const { return "q" + prefix + "_" + what; }
    std::string reference(const std::string& what) const { return "$(" + name(what) + ")"; }
    const std::string& tag() const { return prefix; }

private:
    std::string prefix;
};

// The value is escaped for the deck already (or a variable reference); the
// name, an attribute name from the configuration, is escaped here so that
// no spelling of it can break the deck.
void writePostfield(const Page& request, const std::string& name, const std::string& value)
{
    request.out << "<postfield name=\"" << markup::attr(name, markup::Dialect::Wml) << "\" value=\"" << value
                << "\"/>" << endl;
}

void writeCardInput(const Page& request, const std::string& label, const std::string& variable,
                    const char* type, const std::string& value)
{
    request.out << label << ": <input type=\"" << type << "\" name=\"" << variable << "\"";
    if (!value.empty()) {
        request.out << " value=\"" << value << "\"";
    }
    request.out << "/><br/>" << endl;
}

// The modify form of a deck: the same keys and values as the HTML form, the
// inputs as card variables that the postfields send.
void writeModifyCard(const Page& request, const CollectedEntry& entry)
{
    const markup::Dialect deck = markup::Dialect::Wml;
    const CardVariables variables(entry.dn);
    request.out << "<p>" << endl;
    if (request.settings.getInfoDisplayNumberOfConcatenationAttributes() != 0) {
        request.out << nameHeading(request, entry, RenderMode::ModifyForm) << "<br/>" << endl;
    }
    std::vector<int> inputs;
    for (int j = 1; j < request.settings.getFieldCount(); ++j) {
        const FieldDefinition& definition = request.settings.field(j);
        const FieldValue& field = entry.at(j);
        if (!definition.modifiable) {
            continue;
        }
        if (!isEditable(field)) {
            request.out << definition.label << ": (not editable here)<br/>" << endl;
            continue;
        }
        writeCardInput(request, definition.label, variables.name(std::to_string(j)), "text",
                       field.displayable ? markup::attr(field.value, deck) : std::string());
        inputs.push_back(j);
    }
    const bool bindDn = request.settings.getUpdateDnInput();
    const bool password = request.settings.getUpdatePassword();
    if (bindDn) {
        writeCardInput(request, "Admin Id", variables.name("id"), "text",
                       request.settings.getUpdateDefaultDisplayDn() ? request.settings.getDefaultDisplayDn() : "");
    }
    if (password) {
        writeCardInput(request, "Password", variables.name("pw"), "password", "");
    }
    request.out << "<do type=\"accept\" name=\"update" << variables.tag() << "\" label=\"Update User Data\">" << endl;
    request.out << "<go method=\"post\" href=\"/" << request.settings.getCgiBinPath() << "quorlex.cgi\">" << endl;
    writePostfield(request, "quorlexdomain", markup::attr(request.domain, deck));
    for (const int j : inputs) {
        const FieldValue& field = entry.at(j);
        const std::string& attribute = request.settings.field(j).attribute;
        writePostfield(request, attribute, variables.reference(std::to_string(j)));
        writePostfield(request, shownValueKey(attribute),
                       field.displayable ? markup::attr(field.value, deck) : std::string());
    }
    if (bindDn) {
        writePostfield(request, "updatebinddn", variables.reference("id"));
    }
    if (password) {
        writePostfield(request, "updatepassword", variables.reference("pw"));
    }
    writePostfield(request, "entrydn", markup::attr(hexControlsInDn(entry.dn), deck));
    writePostfield(request, "ldapcn", markup::attr(entry.key().value, deck));
    request.out << "</go>" << endl << "</do>" << endl << "</p>" << endl;
}

} // namespace

void writeModifyForm(const Page& request, const CollectedEntry& entry)
{
    if (request.wmlPage()) {
        writeModifyCard(request, entry);
        return;
    }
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
    request.out << request.toggle(markup::Switch::Table) << request.toggle(markup::Switch::P) << endl;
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

void showModifyForm(Page& request, const cgicc::FormEntry& createupdateform)
{
    writePageHeader(request, "Modify database entry", "modify");
    writePageHeading(request, request.settings.getOrgName() + ": Modify database entry");
    // A deck offers only what the domain allows.
    if (request.wmlPage() && !request.settings.getUpdateModify()) {
        request.out << "<p>Entries cannot be modified in this directory.</p>" << endl;
        writePageFooter(request);
        return;
    }
    listEntries(request, RenderMode::ModifyForm,
                keyFilter(createupdateform.getValue()));
    writePageFooter(request);
}
