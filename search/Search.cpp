// The search action: the filter from the search form, the listing framed
// by the page.

#include <iostream>

#include <cgicc/HTMLClasses.h>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "cgi/PageFrame.h"
#include "cgi/RequestContext.h"
#include "cgi/ServerUrl.h"
#include "search/SearchFilter.h"

using std::cout;
using std::endl;

namespace {

// The filter for the request: empty when it names no search option.
std::string requestFilter(const std::string& searchText)
{
    const cgicc::FormEntry* option = occurringKey("selectoption");
    if (option == nullptr) {
        return std::string();
    }
    // The option's value picks the field by its search option. Where no field has that value,
    // searchField gives null and the searched text does not enter the filter.
    return buildSearchFilter(filterSettingsOf(settings), searchField(settings, option->getValue()), searchText);
}

void writeReturnLink(const std::string& baseUrl)
{
    const std::string& returnLink = settings.getUrlReturnLink();
    // The link is written as markup, so page types that are not HTML must go without it.
    if (returnLink.empty() || !frame::isHtmlPageType(settings.getPageType())) {
        return;
    }
    cout << cgicc::br() << "<a href=\"" << baseUrl << "/" << returnLink << "\">Return</a>" << cgicc::br();
}

} // namespace

// Writes straight to standard output, so the order of the calls is the order of the page: the
// header first, then the listing, the return link and the footer. The filter is built from the
// request just before the listing needs it.
int Actions::searchEntries(const cgicc::FormEntry& searchfor)
{
    const std::string baseUrl = ServerUrl(settings).build();
    const std::string& pageType = settings.getPageType();
    writePageHeader(pageType, "Results from database search.", "results");
    if (pageType == "HtmlExtra") {
        cout << cgicc::h1("Results from database search:") << endl;
    }
    // The searched text goes in as it was typed; trimming and escaping happen in searchTerm, below
    // buildSearchFilter.
    const std::string filter = requestFilter(searchfor.getValue());
    if (settings.getOutputEmailCutPaste()) {
        cout << "This functionality not available yet!" << endl;
    } else {
        listEntries(settings.getLdapServer(), RenderMode::ResultRow, filter);
    }
    writeReturnLink(baseUrl);
    writePageFooter(pageType);
    return 0;
}
