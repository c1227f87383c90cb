#include "cgi/Dispatch.h"

#include <csignal>
#include <cstring>
#include <new>


#include "text/ErrorLog.h"
#include "cgi/FastCgi.h"
#include "cgi/Health.h"
#include "render/Actions.h"
#include "update/Actions.h"
#include "render/PageFrame.h"
#include "config/ProgramVersion.h"
#include "cgi/Request.h"
#include "html5/Changes.h"
#include "html5/Finding.h"
#include "html5/Language.h"
#include "html5/Pages.h"
#include "text/Translation.h"

namespace {

using Handler = void (*)(Page&, const cgicc::FormEntry&);

// Every action key in the order in which they are tested, with the
// handler of each page type; null where a page type has no such action.
struct Action {
    const char* key;
    Handler classic;
    Handler html5;
};

html5::PageContext contextOf(Page& page) { return html5::PageContext(page); }

const Action kActions[] = {
    // Before "searchfor": a download or a suggestion names the search too.
    {"export", nullptr,
     [](Page& page, const cgicc::FormEntry& entry) { html5::exportAnswer(contextOf(page), entry.getValue()); }},
    {"suggest", nullptr,
     [](Page& page, const cgicc::FormEntry& entry) { html5::suggestionsAnswer(contextOf(page), entry.getValue()); }},
    {"quorlexscript", nullptr,
     [](Page& page, const cgicc::FormEntry& entry) { html5::scriptAnswer(contextOf(page), entry.getValue()); }},
    {"searchfor", searchEntries,
     [](Page& page, const cgicc::FormEntry& entry) { html5::searchPage(contextOf(page), entry.getValue()); }},
    {"vcard", sendVcard,
     [](Page& page, const cgicc::FormEntry& entry) {
         html5::vcardPage(contextOf(page), entry.getValue());
     }},
    {"createupdateform", showModifyForm,
     [](Page& page, const cgicc::FormEntry& entry) { html5::modifyFormPage(contextOf(page), entry.getValue()); }},
    {"info", showInformation,
     [](Page& page, const cgicc::FormEntry& entry) { html5::informationPage(contextOf(page), entry.getValue()); }},
    {"entrydn", updateEntry,
     [](Page& page, const cgicc::FormEntry& entry) { html5::updateAnswer(contextOf(page), entry.getValue()); }},
    {"adddn", addEntry, [](Page& page, const cgicc::FormEntry&) { html5::additionAnswer(contextOf(page)); }},
    {"createdeleteform", confirmDeletion,
     [](Page& page, const cgicc::FormEntry& entry) {
         html5::deleteConfirmationPage(contextOf(page), entry.getValue());
     }},
    {"delentry", deleteEntry,
     [](Page& page, const cgicc::FormEntry& entry) { html5::deletionAnswer(contextOf(page), entry.getValue()); }},
    {"changeresult", nullptr,
     [](Page& page, const cgicc::FormEntry& entry) { html5::changeResultPage(contextOf(page), entry.getValue()); }},
};

// How a page type runs the action keys a request gives: the classic page
// types run each in turn, into one page; the Html5 pages answer with one
// whole document (or a redirect) and run the first only.
enum class RunRule { EveryKey, FirstKey };

struct PageTypeRules {
    Handler Action::*handler;
    RunRule run;
    // The answer to a request that gives no action key.
    void (*noAction)(Page&);
};

void writeNoDataPage(Page& request)
{
    if (request.wmlPage()) {
        showSearchCard(request);
        return;
    }
    writePageHeader(request, "modify database entry.", "modldappasswd");
    request.out << "<h1>No data entered of type known by Quorlex</h1>" << std::endl;
    writePageFooter(request);
}

void writeHtml5NoActionPage(Page& request) { html5::noActionPage(contextOf(request)); }

PageTypeRules rulesOf(PageStyle style)
{
    if (style == PageStyle::Html5) {
        return {&Action::html5, RunRule::FirstKey, writeHtml5NoActionPage};
    }
    return {&Action::classic, RunRule::EveryKey, writeNoDataPage};
}

void runActions(Page& request)
{
    const PageTypeRules rules = rulesOf(request.style);
    bool ran = false;
    for (const Action& action : kActions) {
        const Handler run = action.*rules.handler;
        const cgicc::FormEntry* entry = run == nullptr ? nullptr : request.givenKey(action.key);
        if (entry == nullptr) {
            continue;
        }
        errorlog::setAction(action.key);
        run(request, *entry);
        ran = true;
        if (rules.run == RunRule::FirstKey) {
            return;
        }
    }
    if (!ran) {
        rules.noAction(request);
    }
}

bool isVersionOption(int argc, char** argv)
{
    return argc == 2 && std::strncmp(argv[1], "-v", 2) == 0;
}

// The error page of the request's page type.
void answerWithErrorPage(const Page& request, const Message& message)
{
    if (request.style == PageStyle::Html5) {
        html5::configurationErrorPage(request, logErrorMessage(message));
    } else {
        ::writeErrorPage(request, message);
    }
}

void serve(Request& request, cgicc::CgiInput& input)
{
    const Message unreadable = request.readForm(input);
    if (!unreadable.empty()) {
        answerWithErrorPage(request, unreadable);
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
        answerWithErrorPage(request, Message("Domain not specified. Error in HTML form."));
        return;
    }
    const Message message = request.readSettings(domain->getValue());
    if (!message.empty()) {
        answerWithErrorPage(request, message);
        return;
    }
    if (request.style == PageStyle::Html5) {
        html5::chooseLanguage(request);
    }
    runActions(request);
}

} // namespace

int serveRequest(cgicc::CgiInput& input, Response& response, WorkerMemory* worker)
{
    // A FastCGI worker's earlier request may have chosen another language.
    i18n::useLanguage(std::string());
    try {
        Request request(response, worker);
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
        response.stream() << "Quorlex " << version::kEditionLabel << " version Linux x86_64: "
                          << version::kProgramVersion << std::endl;
        response.flush();
        return 0;
    }
    if (startedAsFastCgi()) {
        return runFastCgi();
    }
    CgiProcessInput input;
    return serveRequest(input, response);
}
