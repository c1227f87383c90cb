// Renders one message of a search response in the mode its caller chose:
// the collection pass first, then the mode's output pass.

#include <iostream>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "render/OutputPasses.h"

namespace {

void checkNameHeadingCount()
{
    if (settings.getInfoDisplayNumberOfConcatenationAttributes() > settings.getFieldCount()) {
        std::cout << "Quorlex configuration error in quorlex.conf!! " << "<p>"
                  << "The directive InfoDisplayNumberOfConcatenationAttributes is greater that the number of "
                     "fields defined"
                  << std::endl;
    }
}

} // namespace

int Actions::renderEntry(RenderMode mode, LDAP* session, LDAPMessage* message)
{
    checkNameHeadingCount();
    const CollectedEntry entry = collectEntry(session, message, mode);
    if (entry.dropped) {
        return -1;
    }
    if (entry.key().value.empty()) {
        return 0;
    }
    switch (mode) {
    case RenderMode::ResultRow: writeResultRow(entry); break;
    case RenderMode::Vcard: writeVcard(entry); break;
    case RenderMode::ModifyForm: writeModifyForm(entry); break;
    case RenderMode::FullInfo: writeInformationBlock(entry); break;
    }
    return 0;
}
