#include "cgi/Dispatch.h"

#include <csignal>
#include <cstring>
#include <new>

#include <cgicc/HTMLClasses.h>

#include "text/ErrorLog.h"
#include "cgi/FastCgi.h"
#include "cgi/Handlers.h"
#include "cgi/Health.h"
#include "cgi/PageFrame.h"
#include "cgi/Request.h"
#include "html5/Dispatch.h"

namespace {

using Handler = void (*)(Request&, const cgicc::FormEntry&);

// The action keys in the order in which they are tested, each with its
// handler. A request may carry several: each runs in turn.
struct ActionKey {
    const char* key;
    Handler run;
};

const ActionKey kActionKeys[] = {
    {"searchfor", searchEntries},
    {"vcard", sendVcard},
    {"createupdateform", showModifyForm},
    {"info", showInformation},
    {"entrydn", updateEntry},
    {"adddn", addEntry},
    {"createdeleteform", confirmDeletion},
    {"delentry", deleteEntry},
};

bool isVersionOption(int argc, char** argv)
{
    return argc == 2 && std::strncmp(argv[1], "-v", 2) == 0;
}

void runActionKeys(Request& request)
{
    bool handled = true;
    for (const ActionKey& action : kActionKeys) {
        if (const cgicc::FormEntry* entry = request.givenKey(action.key)) {
            errorlog::setAction(action.key);
            action.run(request, *entry);
            handled = false;
        }
    }
    if (handled) {
        writePageHeader(request, "modify database entry.", "modldappasswd");
        request.out << cgicc::h1("No data entered of type known by Quorlex") << std::endl;
        writePageFooter(request);
    }
}

// The handlers of the page style. A style with handlers of its own
// (another set of keys, another order) gets its case here.
void runHandlers(Request& request)
{
    switch (request.style) {
    case PageStyle::HtmlExtra:
    case PageStyle::HtmlMinimal:
    case PageStyle::WmlMinimal:
    case PageStyle::Unnamed: runActionKeys(request); break;
    case PageStyle::Html5:
        html5::serveRequest(html5::PageContext(request),
                            [&request] { sendVcard(request, *request.givenKey("vcard")); });
        break;
    }
}

void serve(Request& request, cgicc::CgiInput& input)
{
    const std::string unreadable = request.readForm(input);
    if (!unreadable.empty()) {
        writeErrorPage(request, unreadable);
        return;
    }
    // A load balancer's check names no domain of its own.
    if (asksForHealth(request)) {
        errorlog::setAction("health");
        answerHealth(request);
        return;
    }
    const cgicc::FormEntry* domain = request.givenKey("quorlexdomain");
    if (domain == nullptr) {
        writeErrorPage(request, "Domain not specified. Error in HTML form.");
        return;
    }
    const std::string message = request.readSettings(domain->getValue());
    if (!message.empty()) {
        writeErrorPage(request, message);
        return;
    }
    runHandlers(request);
}

} // namespace

int serveRequest(cgicc::CgiInput& input, Response& response)
{
    frame::resetElementStates();
    try {
        Request request(response);
        serve(request, input);
    } catch (const std::bad_alloc&) {
        response.flush();
        response.stream() << "Out of memory!\n";
        response.flush();
        return 1;
    }
    response.flush();
    return 0;
}

int runProgram(int argc, char** argv)
{
    // A peer that closes its connection while the program writes (the
    // directory server, the web server) makes that write fail, which the
    // writer reports; the signal would end the process before any report.
    std::signal(SIGPIPE, SIG_IGN);
    Response response(writeToStandardOutput);
    if (isVersionOption(argc, argv)) {
        response.stream() << "Quorlex " << frame::kEditionLabel << " version Linux x86_64: "
                          << frame::kProgramVersion << std::endl;
        response.flush();
        return 0;
    }
    if (startedAsFastCgi()) {
        return runFastCgi();
    }
    CgiProcessInput input;
    return serveRequest(input, response);
}
