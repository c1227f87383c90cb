// The update of an entry from a submitted modify form, with the trigger:
// the entry's values after the change go to the trigger data file, and the
// administrator's trigger script is started with that file's path.

#include <cstdio>
#include <chrono>
#include <iostream>
#include <optional>
#include <vector>


#include "render/Page.h"
#include "directory/LdapReport.h"
#include "text/ErrorLog.h"
#include "render/PageFrame.h"
#include "update/Actions.h"
#include "text/Markup.h"
#include "search/EntryValues.h"
#include "render/ModifyFormKeys.h"
#include "directory/DirectorySession.h"
#include "render/SessionReport.h"
#include "directory/RequestDn.h"
#include "directory/LdapEscape.h"
#include "update/CommandPipe.h"
#include "update/ModificationList.h"
#include "update/ChangeSteps.h"
#include "update/TriggerDataFile.h"
#include "update/AuditLog.h"

using std::endl;

namespace entry_update {

// A wait for another update's trigger to end is bounded like a directory
// operation.
constexpr std::chrono::seconds kTriggerLockWait{30};


void writeHeadings(const Page& request)
{
    writePageHeading(request, request.settings.getOrgName() + ": Database Update");
    if (const cgicc::FormEntry* cn = request.givenKey("ldapcn")) {
        request.writeSubheading(markup::text(cn->getValue(), request.dialect()));
    }
}

void reportMissing(const Page& request, const char* heading, const char* text)
{
    // The paragraph switches only on pages that write it.
    if (request.layout().notes) {
        request.out << "<h3>" << heading << "</h3>" << endl << text << request.toggle(markup::Switch::P);
    }
}

// The bind identity of the update; empty when the request lacks a value
// that the domain asks for (the page says which).
std::optional<std::string> bindDn(const Page& request)
{
    if (!request.settings.getUpdateDnInput()) {
        return request.settings.getBindDn();
    }
    const cgicc::FormEntry* user = request.givenKey("updatebinddn");
    if (user == nullptr) {
        reportMissing(request, "User Name Required", "A user name is required to update the database.");
        return std::nullopt;
    }
    return "cn=" + escapeDnValue(user->getValue()) + "," + request.settings.getSearchBase();
}

std::optional<std::string> bindPassword(const Page& request)
{
    if (!request.settings.getUpdatePassword()) {
        return request.settings.getBindPw();
    }
    const cgicc::FormEntry* password = request.givenKey("updatepassword");
    if (password == nullptr) {
        reportMissing(request, "Password Required", "A password is required to update the database.");
        return std::nullopt;
    }
    return password->getValue();
}

// One cell of the trigger data file, followed by its comma: quoted when it
// holds a comma or starts with a quote, and then with its quotes doubled,
// so that no value can end its cell early and move the cells after it into
// other columns.
std::string dataCell(const std::string& text)
{
    if (text.find(',') == std::string::npos && (text.empty() || text.front() != '"')) {
        return text + ",";
    }
    std::string cell = "\"";
    for (const char c : text) {
        cell += c;
        if (c == '"') {
            cell += '"';
        }
    }
    return cell + "\",";
}

// Starts the trigger data with its heading line; false, after the page's
// message, when the domain names no data file. Nothing is locked yet.
bool startTriggerData(const Page& request, TriggerDataFile& file)
{
    if (request.settings.getUpdateModifyTriggerData().empty()) {
        request.notes() << "Trigger data file not specified. ";
        return false;
    }
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        if (request.settings.field(j).triggerData) {
            file.write(dataCell(request.settings.field(j).label));
        }
    }
    file.write("\n");
    return true;
}

// Opens and locks the trigger data file and writes out what was given;
// false, after the page's message, when it cannot be opened or stays
// locked by another update. Called after the last directory operation of
// the update, so that a slow server never holds the lock.
bool lockTriggerData(const Page& request, TriggerDataFile& file, bool& written)
{
    const std::string& path = request.settings.getUpdateModifyTriggerData();
    switch (file.open(path, kTriggerLockWait)) {
    case TriggerDataFile::Opening::Opened: break;
    case TriggerDataFile::Opening::Unopenable:
        request.notes() << "Trigger data file could not be opened: " << path;
        return false;
    case TriggerDataFile::Opening::StayedLocked:
        request.notes() << "Trigger data file stayed locked by another update: " << path;
        errorlog::write("quorlex: the trigger data file stayed locked by another update for " +
                        std::to_string(kTriggerLockWait.count()) + " s: " + path);
        return false;
    }
    written = file.finish();
    return true;
}

// The modifiable fields from position 1 whose attribute occurs as a key,
// in field order; a repeated key gives its first value.
std::vector<SubmittedField> submittedFields(const Page& request)
{
    std::vector<SubmittedField> fields;
    for (int j = 1; j < request.settings.getFieldCount(); ++j) {
        const FieldDefinition& field = request.settings.field(j);
        if (!field.modifiable) {
            continue;
        }
        if (const cgicc::FormEntry* entry = request.occurringKey(field.attribute)) {
            std::optional<std::string> shown;
            if (const cgicc::FormEntry* shownEntry = request.occurringKey(shownValueKey(field.attribute))) {
                shown = shownEntry->getValue();
            }
            fields.push_back({&field, entry->getValue(), std::move(shown)});
        }
    }
    return fields;
}

void writeChangeTable(const Page& request, const std::vector<SubmittedField>& fields)
{
    if (request.wmlPage()) {
        return; // a deck shows no table
    }
    if (request.extraPage()) {
        request.out << request.toggle(markup::Switch::P) << "<dl><dd>"
             << request.toggle(markup::Switch::Table, {{"border", "1"}, {"cellspacing", "2"}, {"cellpadding", "2"}}) << endl;
    } else {
        request.out << request.toggle(markup::Switch::Table, {{"cellspacing", "1"}}) << endl;
    }
    if (request.htmlPage()) {
        for (const SubmittedField& submitted : fields) {
            request.out << "<tr><td bgcolor=\"silver\" >" << submitted.field->label << ": "
                 << "</td><td>" << markup::text(submitted.value, request.dialect()) << "</td></tr>"
                 << endl;
        }
    }
    request.out << request.toggle(markup::Switch::Table);
    if (request.extraPage()) {
        request.out << "</dl>" << request.toggle(markup::Switch::P) << endl;
    }
}

// Replaces every changed field; an empty value removes the attribute.
void buildReplacements(const std::vector<SubmittedField>& fields, ModificationList& list)
{
    for (const SubmittedField& submitted : fields) {
        if (!submitted.changed()) {
            continue;
        }
        std::vector<std::string_view> values;
        if (!submitted.value.empty()) {
            values.push_back(submitted.value);
        }
        list.append(LDAP_MOD_REPLACE, submitted.field->attribute.c_str(), values);
    }
}

// True when the form's shown values say that the user changed nothing.
bool nothingChanged(const std::vector<SubmittedField>& fields)
{
    bool shownValues = false;
    for (const SubmittedField& submitted : fields) {
        if (submitted.changed()) {
            return false;
        }
        shownValues = true;
    }
    return shownValues;
}

void reportModification(const Page& request, LDAP* session, int result)
{
    if (result == LDAP_SUCCESS) {
        request.writeOutcome("Update Complete");
        return;
    }
    request.writeOutcome("Update Failed");
    if (request.extraPage()) {
        request.out << ldap_err2string(result) << endl;
    }
    directory::logLdapFailure(session, "ldap_modify_s");
}

void writeDataLine(const Page& request, const CollectedEntry& entry, TriggerDataFile& file)
{
    if (entry.key().displayable) {
        for (int j = 0; j < request.settings.getFieldCount(); ++j) {
            if (request.settings.field(j).triggerData) {
                const FieldValue& value = entry.at(j);
                file.write(dataCell(value.displayable ? std::string(value.value) : std::string()));
            }
        }
    }
    file.write("\n");
}

// Reads the changed entry again, by its DN (nothing else of the request
// chooses what the file holds), and writes one line per message of the
// response; false, after the page's message, when the directory could not
// be asked.
bool writeDataLines(const Page& request, LDAP* session, const std::string& entryDn, TriggerDataFile& file)
{
    if (!sendableDn(session, entryDn)) {
        file.write("\n"); // what a DN that names no entry gives: the closing line alone
        return true;
    }
    LDAPMessage* raw = nullptr;
    const int result =
        ldap_search_s(session, entryDn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", nullptr, 0, &raw);
    const SearchResponse response(raw);
    if (result == -1) {
        if (request.htmlPage()) {
            request.out << "There has been a LDAP search error" << request.toggle(markup::Switch::P) << endl;
            request.out << ldap_err2string(result) << endl;
            directory::logLdapFailure(session, "ldap_search");
        }
        return false;
    }
    if (!response) {
        return true; // the library answered without any message
    }
    for (LDAPMessage* message = ldap_first_message(session, response.get()); message != nullptr;
         message = ldap_next_message(session, message)) {
        writeDataLine(request, collectTriggerData(request.settings, session, message), file);
    }
    return true;
}

// Starts the trigger script through the shell and waits for its end. Its
// output is read and thrown away, so that a talkative script cannot fill
// the pipe and wait for ever. False when the pipe could not be made.
bool runTriggerScript(const Page& request, bool dataWritten)
{
    const std::string& script = request.settings.getUpdateModifyTriggerScript();
    if (script.empty()) {
        return true;
    }
    const std::string command = dataWritten ? script + " " + request.settings.getUpdateModifyTriggerData() : script;
    // What the page holds so far goes out before the script can write.
    request.flushOutput();
    const CommandPipe pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        request.out << "[popen failure] Pipe creation failed: Trigger script not executed.";
        return false;
    }
    char discarded[4096];
    while (std::fread(discarded, 1, sizeof discarded, pipe.get()) > 0) {
    }
    return true;
}

void writeTriggerComplete(const Page& request)
{
    request.writeOutcome("Trigger Complete");
}

void writeReturnLink(const Page& request)
{
    if (request.wmlPage()) {
        return;
    }
    request.out << request.toggle(markup::Switch::P) << "<hr />" << request.toggle(markup::Switch::P) << endl;
    if (!request.settings.getUrlReturnLink().empty()) {
        request.out << "<br />" << "<a href=\"" << markup::attr(request.serverUrl()) << "/"
                    << request.settings.getUrlReturnLink() << "\">Return</a>" << "<br />";
    }
}

// The change itself: the table of submitted values, the replace list and
// the directory's answer.
void modifyEntry(const Page& request, DirectorySession& session, const std::string& entryDn, ChangeAudit& audit)
{
    const std::vector<SubmittedField> fields = submittedFields(request);
    std::vector<std::string> changed;
    for (const SubmittedField& submitted : fields) {
        if (submitted.changed()) {
            changed.push_back(submitted.field->attribute);
        }
    }
    audit.attributes(changed);
    writeChangeTable(request, fields);
    ModificationList replacements;
    buildReplacements(fields, replacements);
    if (request.wmlPage()) {
        request.out << "<p>DN to be modified: " << markup::text(entryDn, request.dialect()) << "</p>" << endl;
    } else {
        request.out << "DN to be modified: " << markup::text(entryDn, request.dialect()) << "<br />" << endl;
    }
    // The directory is not asked for a DN it would get cut short, nor when
    // nothing is to change: that is a change complete.
    int result = LDAP_SUCCESS;
    if (!sendableDn(session.handle(), entryDn)) {
        result = LDAP_INVALID_DN_SYNTAX;
    } else if (!nothingChanged(fields)) {
        result = session.change([&](LDAP* handle, int* messageId) {
            return ldap_modify_ext(handle, entryDn.c_str(), replacements.get(), nullptr, nullptr, messageId);
        });
    }
    if (nothingChanged(fields) && result == LDAP_SUCCESS) {
        audit.stopped("nothing to change");
    } else {
        audit.result(result);
    }
    reportModification(request, session.handle(), result);
}

// Everything between the headings and the footer. Returns when the action
// ends; the session and the trigger data file close on every path.
void applyUpdate(const Page& request, const std::string& entryDn)
{
    ChangeAudit audit(request, "update", entryDn);
    if (!request.settings.getUpdateModify()) {
        audit.stopped("changes are switched off");
        return;
    }
    const std::optional<std::string> dn = bindDn(request);
    if (!dn) {
        audit.stopped("no user name given");
        return;
    }
    audit.identity(*dn);
    const std::optional<std::string> password = bindPassword(request);
    if (!password) {
        audit.stopped("no password given");
        return;
    }
    DirectorySession session(request.settings, SessionAction::Update, request.settings.getLdapServer());
    if (const std::optional<SessionFailure> failed = session.open(dn->c_str(), password->c_str())) {
        audit.result(failed->result);
        writeSessionFailure(request, SessionAction::Update, *failed);
        return;
    }
    const bool trigger = request.settings.getUpdateModifyTrigger();
    // Locked from after the re-reading of the entry until this function
    // returns, after the trigger script.
    TriggerDataFile data;
    if (trigger && !startTriggerData(request, data)) {
        audit.stopped("the trigger data file cannot be written");
        return;
    }
    modifyEntry(request, session, entryDn, audit);
    if (trigger) {
        if (!writeDataLines(request, session.handle(), entryDn, data)) {
            return;
        }
        session.close();
        bool dataWritten = false;
        if (!lockTriggerData(request, data, dataWritten) || !runTriggerScript(request, dataWritten)) {
            return;
        }
        writeTriggerComplete(request);
    }
    session.close();
    writeReturnLink(request);
}

} // namespace entry_update

void updateEntry(Page& request, const cgicc::FormEntry& entrydn)
{
    writePageHeader(request, "Database Update.", "response");
    entry_update::writeHeadings(request);
    entry_update::applyUpdate(request, entrydn.getValue());
    writePageFooter(request);
}
