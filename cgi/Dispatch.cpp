#include "cgi/Dispatch.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "cgi/PageFrame.h"
#include "cgi/RequestContext.h"

namespace {

using Action = int (*)(const cgicc::FormEntry&);

// The action keys in the order in which they are tested.
struct ActionKey {
    const char* key;
    Action run;
};

const ActionKey kActionKeys[] = {
    {"searchfor", [](const cgicc::FormEntry& e) { return actions.searchEntries(e); }},
    {"vcard", [](const cgicc::FormEntry& e) { return actions.sendVcard(e); }},
    {"createupdateform", [](const cgicc::FormEntry& e) { return actions.showModifyForm(e); }},
    {"info", [](const cgicc::FormEntry& e) { return actions.showInformation(e); }},
    {"entrydn", [](const cgicc::FormEntry& e) { return actions.updateEntry(e); }},
    {"adddn", [](const cgicc::FormEntry&) { return actions.addEntry(); }},
    {"createdeleteform", [](const cgicc::FormEntry& e) { return actions.confirmDeletion(e); }},
    {"delentry", [](const cgicc::FormEntry& e) { return actions.deleteEntry(e); }},
};

bool isVersionOption(int argc, char** argv)
{
    return argc == 2 && std::strncmp(argv[1], "-v", 2) == 0;
}

void runActions()
{
    bool handled = true;
    for (const ActionKey& action : kActionKeys) {
        if (const cgicc::FormEntry* entry = givenKey(action.key)) {
            action.run(*entry);
            handled = false;
        }
    }
    if (handled) {
        actions.writePageHeader(settings.getPageType(), "modify database entry.", "modldappasswd");
        std::cout << cgicc::h1("No data entered of type known by Quorlex") << std::endl;
        actions.writePageFooter(settings.getPageType());
    }
}

void serveRequest()
{
    const cgicc::FormEntry* domain = givenKey("quorlexdomain");
    if (domain == nullptr) {
        actions.writeErrorPage("Domain not specified. Error in HTML form.");
        return;
    }
    currentDomain = domain->getValue();
    const std::string message = settings.readConfiguration(currentDomain);
    if (!message.empty()) {
        actions.writeErrorPage(message);
        return;
    }
    runActions();
}

} // namespace

int dispatchRequest(int argc, char** argv)
{
    frame::resetElementStates();
    if (isVersionOption(argc, argv)) {
        std::cout << "Quorlex " << frame::kEditionLabel << " version Linux x86_64: " << frame::kProgramVersion
                  << std::endl;
        return 0;
    }
    try {
        serveRequest();
    } catch (const std::bad_alloc&) {
        std::printf("Out of memory!\n");
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
