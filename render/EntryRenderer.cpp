// Renders one message of a search response in the mode its caller chose:
// the collection pass first, then the mode's output pass.

#include <iostream>

#include "render/EntryRenderer.h"

#include "render/Page.h"
#include "render/OutputPasses.h"

namespace {

// Runs for each message before its entry is looked at and does not stop the rendering, as
// nameHeading reads positions past the last field as empty. With 5 fields, a count of 6 writes the
// message.
void checkNameHeadingCount(const Page& request)
{
    if (request.settings.getInfoDisplayNumberOfConcatenationAttributes() > request.settings.getFieldCount()) {
        request.out << "Quorlex configuration error in quorlex.conf!! " << "<p>"
                  << "The directive InfoDisplayNumberOfConcatenationAttributes is greater that the number of "
                     "fields defined"
                  << std::endl;
    }
}

} // namespace

int renderEntry(const Page& request, RenderMode mode, LDAP* session, LDAPMessage* message)
{
    checkNameHeadingCount(request);
    const CollectedEntry entry = collectEntry(request, session, message, mode);
    if (entry.dropped) {
        return -1;
    }
    // A message that is no search entry ends here too, since the collection leaves its values
    // empty. It gives 0, as a written entry does; -1 tells the caller that an entry was dropped.
    if (entry.key().value.empty()) {
        return 0;
    }
    switch (mode) {
    case RenderMode::ResultRow: writeResultRow(request, entry); break;
    case RenderMode::Vcard: writeVcard(request, entry); break;
    case RenderMode::ModifyForm: writeModifyForm(request, entry); break;
    case RenderMode::FullInfo: writeInformationBlock(request, entry); break;
    }
    return 0;
}
