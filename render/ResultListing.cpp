// The result listing of the classic page types: the one search in the
// classic order, each entry written in the caller's mode as it is
// collected; on full HTML result pages with the table around the rows.

#include "render/ResultListing.h"

#include <string>


#include "directory/LdapReport.h"
#include "render/OutputPasses.h"
#include "render/Page.h"
#include "render/ResultRow.h"
#include "render/SessionReport.h"
#include "search/Listing.h"
#include "text/Markup.h"

using std::endl;

namespace {

const char* const kVcardInformationPage = "https://www.rfc-editor.org/rfc/rfc6350";

void checkNameHeadingCount(const Page& request)
{
    if (request.settings.getInfoDisplayNumberOfConcatenationAttributes() > request.settings.getFieldCount()) {
        request.out << "Quorlex configuration error in quorlex.conf!! " << "<p>"
                  << "The directive InfoDisplayNumberOfConcatenationAttributes is greater that the number of "
                     "fields defined"
                  << std::endl;
    }
}

// A notice before the entries. A WML deck is XML, so there the notice is a
// paragraph of its own instead of opening one that nothing closes.
void writeNotice(const Page& request, const char* text)
{
    if (request.wmlPage()) {
        request.out << "<p>" << text << "</p>" << endl;
        return;
    }
    request.out << text << endl << request.toggle(markup::Switch::P) << endl;
}

// Writes the notices of results that still carry entries; false for a
// failed search, after its report.
bool reportSearchResult(const Page& request, const DirectorySearch& search, int result)
{
    if (result == LDAP_SUCCESS) {
        return true;
    }
    if (result == LDAP_SIZELIMIT_EXCEEDED) {
        writeNotice(request,
                    "ERROR: An LDAP size limit was exceeded. All entries may not be displayed. Please try a more "
                    "specific search.");
        return true;
    }
    if (result == LDAP_PARTIAL_RESULTS) {
        writeNotice(request, "ERROR: Partial results only returned from LDAP server.");
        return true;
    }
    if (request.extraPage()) {
        request.out << "There has been a LDAP search error" << request.toggle(markup::Switch::P) << endl;
        request.out << ldap_err2string(result) << endl;
        directory::logLdapFailure(search.handle(), "ldap_search");
        request.out << request.toggle(markup::Switch::P) << endl;
    } else if (request.minimalPage()) {
        request.out << "Search error" << endl;
    } else if (request.wmlPage()) {
        request.out << "<p>Search error</p>" << endl;
    }
    // On false, searchAndList returns before the heading row, so a failed search opens no table.
    return false;
}

// A phone shows one card at a time: a long result list goes on in the next
// card of the deck, which a "More" link leads to.
void startNextCard(const Page& request, int number)
{
    // The search page opens the first card under the id "results", so the numbers here begin at 2.
    // With ten rows to a card, the eleventh entry arrives with rows at 10, and 10 / 10 + 1 names
    // the card "results2".
    const std::string id = "results" + std::to_string(number);
    request.out << "<p><a href=\"#" << id << "\">More</a></p>" << endl << "</card>" << endl;
    request.out << "<card id=\"" << id << "\" title=\"Results from database search.\">" << endl;
}

// Opens the list and the table that writeTail closes, so the two are called under the same
// condition. The columns after the fields follow the order in which ResultRows appends its cells:
// Display, Modify, Delete, map, vCard. A column moved or made conditional here needs the same
// change there, or headings stand over the wrong cells.
void writeHeadingRow(const Page& request)
{
    const int names = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    request.out << "<dl><dd>" << endl;
    request.out << request.toggle(markup::Switch::Table, {{"border", "3"}, {"cellspacing", "2"}, {"cellpadding", "2"}}) << endl;
    request.out << "<tr bgcolor=\"silver\" >";
    int first = 1;
    // Joined name fields share the row's first cell and get one blank heading: with names at 2,
    // that cell covers fields 1 and 2 and the loop begins at field 3. With 0 or 1 the name cell
    // shows field 1 alone, and the loop begins there.
    if (names > 1) {
        request.out << "<td><br></td>";
        first = names + 1;
    }
    for (int j = first; j < request.settings.getFieldCount(); ++j) {
        if (request.settings.field(j).inResultList) {
            request.out << "<td>" << request.settings.field(j).label << "</td>";
        }
    }
    if (request.settings.getDisplayFullInfoLink()) {
        request.out << "<td>More Info</td>";
    }
    if (request.settings.getUpdateModify()) {
        request.out << "<td>Modify</td>";
    }
    if (request.settings.getDeleteEntry()) {
        request.out << "<td>Delete</td>";
    }
    if (request.settings.getDisplayMapURL()) {
        const MapSettings& map = request.settings.map();
        request.out << "<td><a href=\"" << (map.httpPrefix ? "http://" : "") << map.provider << "\">"
             << map.linkText << "</a></td>";
    }
    if (request.settings.getDisplayVcard()) {
        request.out << "<td><a href=\"" << kVcardInformationPage << "\">VCard</a></td>";
    }
    request.out << "</tr>" << endl;
}

void writeTail(const Page& request, int matches, const std::string& filter)
{
    request.out << request.toggle(markup::Switch::Table) << endl;
    request.out << "</dl>" << endl;
    request.out << request.toggle(markup::Switch::P) << "<hr />" << request.toggle(markup::Switch::P) << "Number of matches:" << matches << "<br />" << endl;
    // The filter contains the text the user searched for, so it is escaped for the page's dialect.
    request.out << " <small>Search filter: " << markup::text(filter, request.dialect()) << "</small>" << request.toggle(markup::Switch::P) << "<hr />"
         << request.toggle(markup::Switch::P) << endl;
}

} // namespace

void appendNameHeading(std::string& heading, const Page& request, const CollectedEntry& entry, RenderMode mode)
{
    const int count = request.settings.getInfoDisplayNumberOfConcatenationAttributes();
    const int comma = request.settings.getInfoDisplayCommaAfterAttributeNumber();
    // With no joined name fields, a result row is still headed by field 1, while the other modes
    // get no heading at all.
    if (count == 0) {
        if (mode == RenderMode::ResultRow && entry.at(1).displayable) {
            markup::appendText(heading, entry.at(1).value, request.dialect());
        }
        return;
    }
    for (int i = 1; i <= count; ++i) {
        if (entry.at(i).displayable) {
            markup::appendText(heading, entry.at(i).value, request.dialect());
        }
        // The separator follows each position, hidden values and the last one included. With a
        // count of 2 and the comma after 1, the values Doe and Jane give "Doe, Jane " with a space
        // at the end.
        heading += i == comma ? ", " : " ";
    }
}

std::string nameHeading(const Page& request, const CollectedEntry& entry, RenderMode mode)
{
    std::string heading;
    appendNameHeading(heading, request, entry, mode);
    return heading;
}

int renderEntry(const Page& request, RenderMode mode, const CollectedEntry& entry, ResultRows* rows)
{
    checkNameHeadingCount(request);
    if (entry.dropped) {
        return -1;
    }
    // Nothing is written without a key value, yet the 0 makes searchAndList count the entry,
    // unlike the -1 of a dropped one.
    if (entry.key().value.empty()) {
        return 0;
    }
    switch (mode) {
    case RenderMode::ResultRow:
        // Not a conditional expression: one of an lvalue and a temporary
        // would copy the page's row writer for every entry.
        if (rows != nullptr) {
            rows->write(entry);
        } else {
            // This writer serves one entry only. Its constructor prepares all the shared pieces of
            // a page, so a caller with many entries passes rows instead.
            ResultRows(request).write(entry);
        }
        break;
    case RenderMode::Vcard: writeVcard(request, entry); break;
    case RenderMode::ModifyForm: writeModifyForm(request, entry); break;
    case RenderMode::FullInfo: writeInformationBlock(request, entry); break;
    }
    return 0;
}

namespace {

// Both listEntries overloads end here; check is null for a plain filter. The order of the steps
// matters: the search is run and its outcome reported, then the entries are sorted and checked,
// and only then does the table begin, because notices and failure reports belong in front of the
// rows.
int searchAndList(const Page& request, RenderMode mode, const std::string& filter, const TextSearch* check)
{
    DirectorySearch search(request.settings, mode, request.keptConnections());
    if (const std::optional<SessionFailure> failed = search.open()) {
        writeSessionFailure(request, SessionAction::Search, *failed);
        return -1;
    }
    // The attributes that the check compares are named in the read request, because keepMatches
    // tests the entries after they have been read.
    const ReadRequest read{check != nullptr ? check->attributesChecked() : std::vector<std::string>()};
    if (!reportSearchResult(request, search, search.run(filter, read))) {
        return -1;
    }
    search.sort(Ordering::Classic);
    if (check != nullptr && !check->attributesChecked().empty()) {
        search.keepMatches(*check);
    }
    const bool table = mode == RenderMode::ResultRow && request.extraPage();
    if (table) {
        writeHeadingRow(request);
    }
    const bool cards = mode == RenderMode::ResultRow && request.wmlPage();
    const int rowsPerCard = request.settings.getDeckResultPageSize();
    std::optional<ResultRows> resultRows;
    if (mode == RenderMode::ResultRow) {
        // ResultRows can be neither copied nor moved, so it is built in place. In the other modes
        // the optional stays empty and renderEntry gets a null pointer.
        resultRows.emplace(request);
    }
    int matches = 0;
    int rows = 0;
    search.visit([&](const CollectedEntry& entry) {
        const bool isEntry = !entry.dn.empty(); // not the answer's closing message
        if (cards && isEntry && rows > 0 && rows % rowsPerCard == 0) {
            startNextCard(request, rows / rowsPerCard + 1);
        }
        if (renderEntry(request, mode, entry, resultRows ? &*resultRows : nullptr) == 0) {
            // matches counts each 0 from renderEntry, the closing message included; rows counts
            // only entries with a DN, so that message does not fill a card.
            ++matches;
            rows += isEntry ? 1 : 0;
        }
    });
    if (table) {
        // The closing message was counted as a match and is taken off here: three entries and the
        // message make 4, and the page reports 3.
        writeTail(request, matches - 1, filter);
    }
    if (cards && rows == 0) {
        request.out << "<p>Number of matches:0</p>" << endl; // a card is never empty
    }
    return 0;
}

} // namespace

int listEntries(const Page& request, RenderMode mode, const std::string& filter)
{
    return searchAndList(request, mode, filter, nullptr);
}

int listEntries(const Page& request, RenderMode mode, const TextSearch& search)
{
    // The search is passed on by address, so it has to live until the listing ends.
    return searchAndList(request, mode, search.filter(), &search);
}
