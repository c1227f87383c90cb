/*
 * Picks the one page function that answers a request and holds back changes that did not come from
 * this site's own form. serveRequest walks a table of keys in order and stops at the first one the
 * request gives, so further action keys are ignored. A key that isChange names must first pass
 * changeAccepted, which writes the refusal itself when it says no.
 */
#include "html5/Dispatch.h"

#include <strings.h>

#include "cgi/Request.h"
#include "html5/Changes.h"
#include "html5/PageParts.h"
#include "html5/Security.h"

namespace html5 {

namespace {

// Has to name each key of the table in serveRequest that changes an entry. A changing key missing
// here would run without the checks of method and origin, even from a plain link.
bool isChange(const std::string& key) { return key == "entrydn" || key == "adddn" || key == "delentry"; }

// A change only for a POST from a page of this site; false after the page
// that says why.
bool changeAccepted(const PageContext& context)
{
    const Request& request = context.request;
    if (strcasecmp(request.method().c_str(), "POST") != 0) {
        Document page = newPage(context, "Change");
        // A 405 answer has to name the methods that are allowed; send() writes this as the Allow
        // header.
        page.allow("POST");
        problem(page, Status::MethodNotAllowed, "Changes are sent by a form",
                "A change is made only from the form of this site (a POST request); nothing was changed.");
        page << wayBack(context.settings);
        page.send(context.out);
        return false;
    }
    // Being a POST is not enough, because a form on another site can post here too.
    if (fromAnotherSite(request)) {
        Document page = newPage(context, "Change");
        problem(page, Status::Forbidden, "Changes come from this site only",
                "This change was sent from a page of another site; nothing was changed.");
        page << wayBack(context.settings);
        page.send(context.out);
        return false;
    }
    return true;
}

} // namespace

// The lambdas hold context and sendCard by reference, so the table must not outlive this call. A
// new action gets its rank from its row's place in the table.
void serveRequest(const PageContext& context, const std::function<void()>& sendCard)
{
    using Page = std::function<void(const std::string&)>;
    // The dispatcher's order of the action keys; the Html5 pages add the
    // key of the result page of a change.
    const std::pair<const char*, Page> pages[] = {
        {"searchfor", [&](const std::string& v) { searchPage(context, v); }},
        {"vcard", [&](const std::string& v) { vcardPage(context, v, sendCard); }},
        {"createupdateform", [&](const std::string& v) { modifyFormPage(context, v); }},
        {"info", [&](const std::string& v) { informationPage(context, v); }},
        {"entrydn", [&](const std::string& v) { updateAnswer(context, v); }},
        {"adddn", [&](const std::string&) { additionAnswer(context); }},
        {"createdeleteform", [&](const std::string& v) { deleteConfirmationPage(context, v); }},
        {"delentry", [&](const std::string& v) { deletionAnswer(context, v); }},
        {"changeresult", [&](const std::string& v) { changeResultPage(context, v); }},
    };
    for (const auto& [key, page] : pages) {
        if (const cgicc::FormEntry* entry = context.request.givenKey(key)) {
            if (isChange(key) && !changeAccepted(context)) {
                // changeAccepted has already sent the refusal; going on would write a second
                // response after it.
                return;
            }
            page(entry->getValue());
            return;
        }
    }
    noActionPage(context);
}

} // namespace html5
