// The addition of an entry from the administrator's add form: the form's
// values fill the AddAttribute records, the configured rules compose the
// new entry's cn and DN, and the directory is asked to add it.

#include <iostream>
#include <vector>


#include "render/Page.h"
#include "directory/LdapReport.h"
#include "render/PageFrame.h"
#include "update/Actions.h"
#include "text/Markup.h"
#include "directory/DirectorySession.h"
#include "render/SessionReport.h"
#include "directory/LdapEscape.h"
#include "update/ChangeSteps.h"
#include "update/AuditLog.h"
#include "update/ModificationList.h"

using std::endl;

namespace entry_addition {

// The AddAttribute records that become attributes of the new entry.
bool isAdded(const AddAttribute& record) { return !record.attribute.empty() && !record.value.empty(); }

// Gives every non-empty form value, in request order, to the first record
// whose form key is exactly its name; a later value replaces an earlier one.
void fillAddValues(Page& request)
{
    for (const cgicc::FormEntry& entry : request.formEntries()) {
        // An empty field is skipped, so it cannot wipe out a value that an earlier field of the
        // same name gave.
        if (!entry.isEmpty()) {
            request.settings.setAddValue(entry.getName(), entry.getValue());
        }
    }
}

// False, after the page's message, when a mandatory value is missing.
bool mandatoryValuesPresent(const Page& request)
{
    // The result is the index of a record, or negative when no mandatory value is missing; index 0
    // is therefore a real finding.
    const int missing = request.settings.firstMissingMandatory();
    if (missing < 0) {
        return true;
    }
    request.notes() << "<b>Error!!</b>: Missing data. <p>" << endl
                    << "Data must be entered for LDAP attribute. <p> "
                    << "Data marked in " << request.settings.getConfigurationPath()
                    << " as mandatory was not entered for LDAP attribute: "
                    << request.settings.getAddAttributeName(missing) << endl;
    return false;
}

// Only a middle initial of exactly one byte gets the period: "B" becomes "B.", while "B." and "Bo"
// stay as they are. A letter that takes two bytes in UTF-8 gets none either.
bool takesPeriod(const Page& request, const std::string& name, const std::string& value)
{
    return request.settings.getAddRuleMIperiod() && (name == "initials" || name == "middleInitial") &&
           value.size() == 1;
}

// The DefineAddCn values in order, separated by blanks; empty components
// keep their blanks.
std::string composeCn(const Page& request)
{
    std::string cn;
    for (int i = 0; i < request.settings.getDefineAddCnCount(); ++i) {
        const std::string& name = request.settings.getDefineAddCn(i);
        const std::string value = request.settings.addValueOf(name);
        // The blank depends on the position, not on the value. With the period rule on, "Ann", "B"
        // and "Lee" give "Ann B. Lee"; with an empty initial the result is "Ann  Lee" with two
        // blanks.
        if (i > 0) {
            cn += ' ';
        }
        cn += value;
        if (takesPeriod(request, name, value)) {
            cn += '.';
        }
    }
    return cn;
}

// The DefineAddDn pairs, each value escaped for the DN, below SearchBase.
std::string composeDn(const Page& request, const std::string& cn)
{
    std::string dn;
    for (int i = 0; i < request.settings.getDefineAddDnCount(); ++i) {
        const std::string& name = request.settings.getDefineAddDn(i);
        // The composed cn is used when the domain has rules for it, so that the DN names the same
        // cn that buildAdditions adds; otherwise the value comes from the record like the rest.
        const std::string value =
            name == "cn" && request.settings.hasDefineAddCn() ? cn : request.settings.addValueOf(name);
        if (i > 0) {
            dn += ',';
        }
        // Escaping covers the value alone, so a comma typed into a field cannot start a new
        // component of the DN.
        dn += name + "=" + escapeDnValue(value);
    }
    // SearchBase is a DN already and goes in unescaped. The pairs cn and ou with "Ann Lee" and
    // "Staff" below "dc=example,dc=com" give "cn=Ann Lee,ou=Staff,dc=example,dc=com".
    if (!request.settings.getSearchBase().empty()) {
        dn += "," + request.settings.getSearchBase();
    }
    return dn;
}

// The composed cn, the object classes and every filled AddAttribute record.
void buildAdditions(const Page& request, const std::string& cn, ModificationList& list)
{
    if (request.settings.hasDefineAddCn() && !cn.empty()) {
        list.append(LDAP_MOD_ADD, "cn", {cn});
    }
    std::vector<std::string_view> classes;
    for (int i = 0; i < request.settings.getObjectClassCount(); ++i) {
        classes.push_back(request.settings.getObjectClass(i));
    }
    // The object classes go in as one modification with several values, whereas each AddAttribute
    // record below is appended on its own.
    list.append(LDAP_MOD_ADD, "objectclass", classes);
    for (int i = 0; i < request.settings.getAddAttributeCount(); ++i) {
        const AddAttribute& record = request.settings.addAttribute(i);
        if (isAdded(record)) {
            list.append(LDAP_MOD_ADD, record.attribute.c_str(), {record.value});
        }
    }
}

// Follows the same conditions as buildAdditions, because the audit line takes its attribute names
// from here. A change to what one of them includes must be made in the other too.
std::vector<std::string> addedAttributes(const Page& request, const std::string& cn)
{
    std::vector<std::string> names;
    if (request.settings.hasDefineAddCn() && !cn.empty()) {
        names.emplace_back("cn");
    }
    names.emplace_back("objectClass");
    for (int i = 0; i < request.settings.getAddAttributeCount(); ++i) {
        const AddAttribute& record = request.settings.addAttribute(i);
        if (isAdded(record)) {
            names.push_back(record.attribute);
        }
    }
    return names;
}

void writeAdditionTable(const Page& request)
{
    if (request.extraPage()) {
        request.out << request.toggle(markup::Switch::P) << "<dl><dd>"
             << request.toggle(markup::Switch::Table, {{"border", "1"}, {"cellspacing", "2"}, {"cellpadding", "2"}}) << endl;
    } else if (request.minimalPage()) {
        request.out << request.toggle(markup::Switch::Table) << endl;
    }
    // Page types without HTML get no table at all.
    if (!request.htmlPage()) {
        return;
    }
    for (int i = 0; i < request.settings.getAddAttributeCount(); ++i) {
        const AddAttribute& record = request.settings.addAttribute(i);
        // The same test as in buildAdditions, so the rows match the records sent; the composed cn
        // and the object classes are not listed.
        if (isAdded(record)) {
            request.out << "<tr><td bgcolor=\"silver\" >" << record.attribute << ": "
                        << "</td><td>" << markup::text(record.value, request.dialect()) << "</td></tr>"
                        << endl;
        }
    }
    request.out << request.toggle(markup::Switch::Table) << endl;
    if (request.extraPage()) {
        request.out << "</dl>" << request.toggle(markup::Switch::P) << endl;
    }
}

void reportAddition(const Page& request, LDAP* session, int result, const std::string& dn)
{
    // WML success is handled first because it needs its own markup; failures on any page type go
    // through notes() below.
    if (result == LDAP_SUCCESS && request.wmlPage()) {
        request.out << "<p><b>Entry addition complete</b><br/>" << markup::text(dn, request.dialect()) << "</p>" << endl;
        return;
    }
    if (result == LDAP_SUCCESS) {
        request.out << "<h2>Entry addition complete</h2>" << endl;
        request.out << markup::text(dn, request.dialect()) << endl;
        return;
    }
    request.notes() << "<h2>Entry addition failed</h2>" << endl
                    << ldap_err2string(result) << endl
                    << "<p>" << "Adding: " << markup::text(dn, request.dialect()) << endl;
    // Takes the session's handle, so the report has to be made while the session still exists.
    directory::logLdapFailure(session, "ldap_add_s");
}

// Everything between the heading and the footer; returns when the action
// ends. The session closes when it goes out of scope.
void addToDirectory(Page& request)
{
    // Declared before the session, so it is destroyed last and logs on each return below. The DN
    // starts empty because it is composed only after the password, the bind and the mandatory
    // values have passed; attempts that end earlier are logged with an empty entry.
    ChangeAudit audit(request, "addition", std::string());
    audit.identity(request.settings.getBindDn());
    // The bind DN comes from the configuration, and the form supplies only the password.
    const cgicc::FormEntry* password = request.givenKey("addpassword");
    if (password == nullptr) {
        audit.stopped("no password given");
        // The paragraph switches only on pages that write it.
        if (request.layout().notes) {
            request.out << "<h3>Password Required</h3>" << endl
                        << "A password is required to add an entry to the database." << request.toggle(markup::Switch::P);
        }
        return;
    }
    DirectorySession session(request.settings, SessionAction::Addition, request.settings.getLdapServer());
    // The bind comes before the form's values are used, so a wrong password ends the action before
    // anything is composed.
    if (const std::optional<SessionFailure> failed =
            session.open(request.settings.getBindDnC(), password->getValue().c_str())) {
        audit.result(failed->result);
        writeSessionFailure(request, SessionAction::Addition, *failed);
        return;
    }
    // The order matters from here on: the records must be filled before the mandatory check, and
    // both cn and DN are composed from them.
    fillAddValues(request);
    if (!mandatoryValuesPresent(request)) {
        audit.stopped("a mandatory value is missing");
        return;
    }
    const std::string cn = composeCn(request);
    const std::string dn = composeDn(request, cn);
    // Stored before the directory is asked, so that a refused addition is logged with its DN and
    // attributes as well.
    audit.entry(dn);
    audit.attributes(addedAttributes(request, cn));
    {
        ModificationList additions;
        buildAdditions(request, cn, additions);
        // Written before the answer is known, so the table shows what was asked for even when the
        // addition fails.
        writeAdditionTable(request);
        // ldap_add_ext only sends the request and stores its message id; the outcome reported
        // below is what session.change returns. The list and the DN must live until then, as the
        // lambda refers to them.
        const int result = session.change([&](LDAP* handle, int* messageId) {
            return ldap_add_ext(handle, dn.c_str(), additions.get(), nullptr, nullptr, messageId);
        });
        audit.result(result);
        reportAddition(request, session.handle(), result, dn);
    }
    if (request.htmlPage()) {
        request.out << request.toggle(markup::Switch::P) << "<hr />" << request.toggle(markup::Switch::P) << endl;
    }
}

} // namespace entry_addition

// The form entry is not needed, since the password is looked up by its own key. addToDirectory may
// return early at several points, and the footer still closes the page after it.
void addEntry(Page& request, const cgicc::FormEntry&)
{
    writePageHeader(request, "Database Entry Addition.", "addition");
    writePageHeading(request, request.settings.getOrgName() + ": Database Entry Addition");
    entry_addition::addToDirectory(request);
    writePageFooter(request);
}
