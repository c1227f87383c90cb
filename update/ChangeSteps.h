// The steps of the update and the addition that every page type takes,
// whatever it writes about them. Each step writes its own messages on the
// HTML page types only (and its diagnostics to standard error); on the
// other page types it answers through its result alone, so that a page
// type can tell the user in its own way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Records.h"
#include "directory/Ldap.h"

class Page;
class ModificationList;
class TriggerDataFile;

namespace entry_update {

// A field that the request names, with the value it asks for and, when the
// modify form sent it, the value the form showed.
struct SubmittedField {
    const FieldDefinition* field;
    std::string value;
    std::optional<std::string> shown;

    // A post without the shown value (an older or a hand-made form) changes
    // every field it names.
    bool changed() const { return !shown || value != *shown; }
};

// The bind identity and password of the update; nothing when the request
// lacks a value that the domain asks for.
std::optional<std::string> bindDn(const Page& request);
std::optional<std::string> bindPassword(const Page& request);

// The heading line of the trigger data; false when no file is named.
bool startTriggerData(const Page& request, TriggerDataFile& file);

// Locks the trigger data file and writes it out (written: all of it); only
// after the update's last directory operation. False when the file cannot
// be opened or stays locked.
bool lockTriggerData(const Page& request, TriggerDataFile& file, bool& written);

// The modifiable fields that the request names, in field order.
std::vector<SubmittedField> submittedFields(const Page& request);

// A replace modification for every changed field.
void buildReplacements(const std::vector<SubmittedField>& fields, ModificationList& list);

// True when the form's shown values say that the user changed nothing.
bool nothingChanged(const std::vector<SubmittedField>& fields);

// Reads the changed entry again by its DN into the trigger data file.
bool writeDataLines(const Page& request, LDAP* session, const std::string& entryDn, TriggerDataFile& file);

// Runs the trigger script and waits for its end; false when it could not
// be started.
bool runTriggerScript(const Page& request, bool dataWritten);

} // namespace entry_update

namespace entry_addition {

// The AddAttribute records that become attributes of the new entry.
bool isAdded(const AddAttribute& record);

// Gives the form's values to the AddAttribute records.
void fillAddValues(Page& request);

// The new entry's cn and DN by the domain's rules.
std::string composeCn(const Page& request);
std::string composeDn(const Page& request, const std::string& cn);

// The names of the attributes buildAdditions gives the new entry.
std::vector<std::string> addedAttributes(const Page& request, const std::string& cn);

// The composed cn, the object classes and every filled AddAttribute record.
void buildAdditions(const Page& request, const std::string& cn, ModificationList& list);

} // namespace entry_addition
