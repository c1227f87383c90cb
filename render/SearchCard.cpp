// The search card of a WML domain, which a phone gets for the domain's own
// address: the domain's search options, the search text and a submit
// action, as the HTML pages' start page offers them.

#include <iostream>
#include <vector>

#include "render/Actions.h"
#include "render/Page.h"
#include "render/PageFrame.h"
#include "text/Markup.h"

using std::endl;

namespace {

std::vector<const FieldDefinition*> searchOptions(const Page& request)
{
    std::vector<const FieldDefinition*> options;
    for (int j = 0; j < request.settings.getFieldCount(); ++j) {
        if (!request.settings.field(j).searchOption.empty()) {
            options.push_back(&request.settings.field(j));
        }
    }
    return options;
}

// A select holds one option at least: a domain without search options
// gets none.
void writeOptions(const Page& request, const std::vector<const FieldDefinition*>& options)
{
    if (options.empty()) {
        return;
    }
    const markup::Dialect deck = markup::Dialect::Wml;
    request.out << "<select name=\"selectoption\">" << endl;
    for (const FieldDefinition* field : options) {
        request.out << "<option value=\"" << markup::attr(field->searchOption, deck) << "\">"
                    << markup::text(field->label, deck) << "</option>" << endl;
    }
    request.out << "</select>" << endl;
}

} // namespace

void showSearchCard(Page& request)
{
    const markup::Dialect deck = markup::Dialect::Wml;
    writePageHeader(request, "Database search.", "search");
    writePageHeading(request, request.settings.getOrgName() + ": Database search");
    request.out << "<p>Search for:<br/>" << endl;
    const std::vector<const FieldDefinition*> options = searchOptions(request);
    writeOptions(request, options);
    request.out << "<input name=\"searchfor\" type=\"text\"/>" << endl;
    request.out << "<do type=\"accept\" label=\"Search\">" << endl;
    request.out << "<go method=\"post\" href=\"/" << markup::attr(request.settings.getCgiBinPath(), deck)
                << "quorlex.cgi\">" << endl;
    request.out << "<postfield name=\"quorlexdomain\" value=\"" << markup::attr(request.domain, deck) << "\"/>" << endl;
    if (!options.empty()) {
        request.out << "<postfield name=\"selectoption\" value=\"$(selectoption)\"/>" << endl;
    }
    request.out << "<postfield name=\"searchfor\" value=\"$(searchfor)\"/>" << endl;
    request.out << "</go>" << endl << "</do>" << endl << "</p>" << endl;
    writePageFooter(request);
}
