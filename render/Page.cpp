#include "render/Page.h"

#include "config/ServerUrl.h"

namespace {

const std::vector<cgicc::FormEntry> kNoEntries;

} // namespace

Page::Page(Response& response, std::string id) : response(response), out(response.stream()), id(std::move(id)) {}

const cgicc::FormEntry* Page::occurringKey(const std::string& key) const
{
    if (!form) {
        return nullptr;
    }
    const cgicc::const_form_iterator entry = form->getElement(key);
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

const std::string& Page::serverUrl() const
{
    if (serverUrlText.empty()) {
        serverUrlText = ServerUrl(settings).build();
    }
    return serverUrlText;
}

const std::string& Page::scriptAddress() const
{
    if (scriptAddressText.empty()) {
        scriptAddressText = serverUrl() + "/" + settings.getCgiBinPath() + "quorlex.cgi?";
    }
    return scriptAddressText;
}
