// The search action: the filter from the search form, the listing framed
// by the page.

#include <iostream>


#include "render/Page.h"
#include "render/ResultListing.h"
#include "render/Actions.h"
#include "render/PageFrame.h"
#include "text/Markup.h"
#include "search/SearchFilter.h"

using std::endl;

namespace {

// The filter for the request: empty when it names no search option.
std::string requestFilter(const Page& request, const std::string& searchText)
{
    const cgicc::FormEntry* option = request.occurringKey("selectoption");
    if (option == nullptr) {
        return std::string();
    }
    return buildSearchFilter(filterSettingsOf(request.settings), searchField(request.settings, option->getValue()),
                             searchText);
}

void writeReturnLink(const Page& request)
{
    const std::string& returnLink = request.settings.getUrlReturnLink();
    if (returnLink.empty() || !request.htmlPage()) {
        return;
    }
    request.out << "<br />" << "<a href=\"" << markup::attr(request.serverUrl()) << "/" << returnLink << "\">Return</a>"
                << "<br />";
}

} // namespace

void searchEntries(Page& request, const cgicc::FormEntry& searchfor)
{
    writePageHeader(request, "Results from database search.", "results");
    request.writeFullHeading("Results from database search:");
    const cgicc::FormEntry* option = request.occurringKey("selectoption");
    const FieldDefinition* field = option == nullptr ? nullptr : searchField(request.settings, option->getValue());
    if (request.settings.getOutputEmailCutPaste()) {
        request.out << "This functionality not available yet!" << endl;
    } else if (field != nullptr) {
        // Accents and telephone numbers as the domain matches them; the
        // field's plain filter otherwise.
        listEntries(request, RenderMode::ResultRow, TextSearch(request.settings, *field, searchfor.getValue()));
    } else {
        listEntries(request, RenderMode::ResultRow, requestFilter(request, searchfor.getValue()));
    }
    writeReturnLink(request);
    writePageFooter(request);
}
