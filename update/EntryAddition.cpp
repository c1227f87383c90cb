// The addition of an entry from the administrator's add form: the form's
// values fill the AddAttribute records, the configured rules compose the
// new entry's cn and DN, and the directory is asked to add it.

#include <iostream>
#include <vector>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"
#include "directory/LdapEscape.h"
#include "cgi/RequestContext.h"
#include "update/ModificationList.h"

using std::cout;
using std::endl;

namespace {

// The AddAttribute records that become attributes of the new entry.
bool isAdded(const AddAttribute& record) { return !record.attribute.empty() && !record.value.empty(); }

// Gives every non-empty form value, in request order, to the first record
// whose form key is exactly its name; a later value replaces an earlier one.
void fillAddValues()
{
    for (const cgicc::FormEntry& entry : formData.getElements()) {
        if (!entry.isEmpty()) {
            settings.setAddValue(entry.getName(), entry.getValue());
        }
    }
}

// False, after the page's message, when a mandatory value is missing.
bool mandatoryValuesPresent()
{
    const int missing = settings.firstMissingMandatory();
    if (missing < 0) {
        return true;
    }
    if (htmlPage()) {
        cout << "<b>Error!!</b>: Missing data. <p>" << endl;
        cout << "Data must be entered for LDAP attribute. <p> "
             << "Data marked in " << DomainSettings::configurationPath()
             << " as mandatory was not entered for LDAP attribute: " << settings.getAddAttributeName(missing)
             << endl;
    }
    return false;
}

bool takesPeriod(const std::string& name, const std::string& value)
{
    return settings.getAddRuleMIperiod() && (name == "initials" || name == "middleInitial") && value.size() == 1;
}

// The DefineAddCn values in order, separated by blanks; empty components
// keep their blanks.
std::string composeCn()
{
    std::string cn;
    for (int i = 0; i < settings.getDefineAddCnCount(); ++i) {
        const std::string& name = settings.getDefineAddCn(i);
        const std::string value = settings.addValueOf(name);
        if (i > 0) {
            cn += ' ';
        }
        cn += value;
        if (takesPeriod(name, value)) {
            cn += '.';
        }
    }
    return cn;
}

// The DefineAddDn pairs, each value escaped for the DN, below SearchBase.
std::string composeDn(const std::string& cn)
{
    std::string dn;
    for (int i = 0; i < settings.getDefineAddDnCount(); ++i) {
        const std::string& name = settings.getDefineAddDn(i);
        const std::string value = name == "cn" && settings.hasDefineAddCn() ? cn : settings.addValueOf(name);
        if (i > 0) {
            dn += ',';
        }
        dn += name + "=" + escapeDnValue(value);
    }
    if (!settings.getSearchBase().empty()) {
        dn += "," + settings.getSearchBase();
    }
    return dn;
}

// The composed cn, the object classes and every filled AddAttribute record.
void buildAdditions(const std::string& cn, ModificationList& list)
{
    if (settings.hasDefineAddCn() && !cn.empty()) {
        list.append(LDAP_MOD_ADD, "cn", {cn});
    }
    std::vector<std::string_view> classes;
    for (int i = 0; i < settings.getObjectClassCount(); ++i) {
        classes.push_back(settings.getObjectClass(i));
    }
    list.append(LDAP_MOD_ADD, "objectclass", classes);
    for (int i = 0; i < settings.getAddAttributeCount(); ++i) {
        const AddAttribute& record = settings.addAttribute(i);
        if (isAdded(record)) {
            list.append(LDAP_MOD_ADD, record.attribute.c_str(), {record.value});
        }
    }
}

void writeAdditionTable()
{
    if (extraPage()) {
        cout << cgicc::p() << "<dl><dd>"
             << cgicc::table().set("border", "1").set("cellspacing", "2").set("cellpadding", "2") << endl;
    } else if (minimalPage()) {
        cout << cgicc::table() << endl;
    }
    if (!htmlPage()) {
        return;
    }
    for (int i = 0; i < settings.getAddAttributeCount(); ++i) {
        const AddAttribute& record = settings.addAttribute(i);
        if (isAdded(record)) {
            cout << cgicc::tr() << cgicc::td().set("bgcolor", "silver") << record.attribute << ": " << cgicc::td()
                 << cgicc::td() << markup::text(record.value) << cgicc::td() << cgicc::tr() << endl;
        }
    }
    cout << cgicc::table() << endl;
    if (extraPage()) {
        cout << "</dl>" << cgicc::p() << endl;
    }
}

void reportAddition(LDAP* session, int result, const std::string& dn)
{
    if (result == LDAP_SUCCESS) {
        cout << cgicc::h2("Entry addition complete") << endl;
        cout << markup::text(dn) << endl;
        return;
    }
    if (htmlPage()) {
        cout << cgicc::h2("Entry addition failed") << endl;
        cout << ldap_err2string(result) << endl;
        cout << "<p>" << "Adding: " << markup::text(dn) << endl;
    }
    ldap_perror(session, "ldap_add_s");
}

// Everything between the heading and the footer; returns when the action
// ends. The session closes when it goes out of scope.
void addToDirectory()
{
    const cgicc::FormEntry* password = givenKey("addpassword");
    if (password == nullptr) {
        if (htmlPage()) {
            cout << cgicc::h3("Password Required") << endl;
            cout << "A password is required to add an entry to the database." << cgicc::p();
        }
        return;
    }
    DirectorySession session(SessionAction::Addition, settings.getLdapServer());
    if (!session.open(settings.getBindDnC(), password->getValue().c_str())) {
        return;
    }
    fillAddValues();
    if (!mandatoryValuesPresent()) {
        return;
    }
    const std::string cn = composeCn();
    const std::string dn = composeDn(cn);
    {
        ModificationList additions;
        buildAdditions(cn, additions);
        writeAdditionTable();
        reportAddition(session.handle(), ldap_add_s(session.handle(), dn.c_str(), additions.get()), dn);
    }
    if (htmlPage()) {
        cout << cgicc::p() << cgicc::hr() << cgicc::p() << endl;
    }
}

} // namespace

int Actions::addEntry()
{
    writePageHeader(settings.getPageType(), "Database Entry Addition.", "addition");
    cout << cgicc::h1() << settings.getOrgName() << ": Database Entry Addition" << cgicc::h1() << endl;
    addToDirectory();
    writePageFooter(settings.getPageType());
    return 0;
}
