#include "html5/Dispatch.h"

#include "text/ErrorLog.h"
#include "cgi/Request.h"
#include "html5/Changes.h"

namespace html5 {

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
            errorlog::setAction(key);
            page(entry->getValue());
            return;
        }
    }
    noActionPage(context);
}

} // namespace html5
