/*
 * Answers lookups in the request's form, writes the pieces whose tags depend on the page type, and
 * builds the addresses that lead back to the program. Lookups return null or an empty list when
 * there is no form, so callers need no separate check. The two addresses are built at first use
 * and then kept, the script address on top of the server URL.
 */
#include "render/Page.h"

#include "config/ServerUrl.h"

#include <string_view>

namespace {

// Lives as long as the program because formEntries returns a reference to it.
const std::vector<cgicc::FormEntry> kNoEntries;

// Without a buffer the stream fails every write, which it then skips.
std::ostream& discardingStream()
{
    static std::ostream discarding(nullptr);
    return discarding;
}

} // namespace

// The page holds references to the response and its stream, so the response must outlive it.
Page::Page(Response& response, std::string id) : response(response), out(response.stream()), id(std::move(id)) {}

const cgicc::FormEntry* Page::occurringKey(const std::string& key) const
{
    if (!form) {
        return nullptr;
    }
    const cgicc::const_form_iterator entry = form->getElement(key);
    // The pointer leads into the form's own list and is valid only as long as the form.
    return entry == form->getElements().end() ? nullptr : &*entry;
}

const cgicc::FormEntry* Page::givenKey(const std::string& key) const
{
    const cgicc::FormEntry* entry = occurringKey(key);
    return entry != nullptr && !entry->isEmpty() ? entry : nullptr;
}

const cgicc::FormFile* Page::uploadedFile(const std::string& key) const
{
    if (!form) {
        return nullptr;
    }
    const cgicc::const_file_iterator file = form->getFile(key);
    return file == form->getFiles().end() ? nullptr : &*file;
}

const std::vector<cgicc::FormEntry>& Page::formEntries() const
{
    return form ? form->getElements() : kNoEntries;
}

std::ostream& Page::notes() const { return layout().notes ? out : discardingStream(); }

namespace {

// Nothing where the page type writes no such piece (no opening tag).
void writePiece(std::ostream& out, const char* open, std::string_view text, const char* close)
{
    if (open != nullptr) {
        out << open << text << close;
    }
}

} // namespace

void Page::writeOutcome(const char* text, const std::string& detail) const
{
    // Without an opening tag the detail is dropped along with the text.
    if (layout().outcomeOpen != nullptr) {
        out << layout().outcomeOpen << text << layout().outcomeClose << detail;
    }
}

void Page::writeFullHeading(const std::string& text) const
{
    writePiece(out, layout().fullHeadingOpen, text, layout().fullHeadingClose);
}

void Page::writeSubheading(const std::string& text) const
{
    writePiece(out, layout().subheadingOpen, text, layout().subheadingClose);
}

const std::string& Page::serverUrl() const
{
    // Empty means not built yet. Settings and worker must be in place before the first call, since
    // later changes to them do not reach the kept text.
    if (serverUrlText.empty()) {
        serverUrlText = ServerUrl(settings, worker ? &worker->services : nullptr).build();
    }
    return serverUrlText;
}

const std::string& Page::scriptAddress() const
{
    // Keeps its own copy, fixed at the first call like the server URL it starts with.
    if (scriptAddressText.empty()) {
        scriptAddressText = serverUrl() + "/" + settings.getCgiBinPath() + "quorlex.cgi?";
    }
    return scriptAddressText;
}
