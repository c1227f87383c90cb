/*
 * Answers the requests around searching: suggestions as JSON, the scripts that pages load, and a
 * whole result list as a vCard or CSV file. Suggestions and downloads both build a TextSearch, run
 * it through collectListing and look at the outcome before they write anything. suggestionsAnswer
 * always searches the key attribute, whereas exportAnswer lets requestedSearch choose from the
 * request's option. Refusals of a download or script are ordinary pages with a fitting status; the
 * suggestions report failure inside their JSON.
 */
#include "html5/Finding.h"

#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/DomainSettings.h"
#include "html5/Document.h"
#include "html5/FormInputs.h"
#include "html5/PageParts.h"
#include "html5/Pages.h"
#include "html5/Security.h"
#include "render/Page.h"
#include "render/ResultListing.h"
#include "search/Listing.h"
#include "search/SearchFilter.h"
#include "text/PlainText.h"
#include "text/Translation.h"

namespace html5 {

using i18n::fill;
using i18n::tr;

std::optional<TextSearch> requestedSearch(const DomainSettings& settings, const std::string& option,
                                          const std::string& text)
{
    // With no QuickSearch attributes configured, the quick option gets no special treatment and is
    // looked up like any field's option.
    if (option == kQuickSearchOption && !settings.getQuickSearch().empty()) {
        return TextSearch(settings, attributeNames(settings.getQuickSearch()), text);
    }
    const FieldDefinition* field = searchField(settings, option);
    if (field == nullptr) {
        return std::nullopt;
    }
    return TextSearch(settings, *field, text);
}

namespace {

void sendJson(std::ostream& out, Status status, const nlohmann::json& answer)
{
    // Under CGI a response without a Status line counts as 200, so only other statuses are
    // written.
    if (status != Status::Ok) {
        out << "Status: " << static_cast<int>(status) << " " << reasonPhrase(status) << "\n";
    }
    // A value that is not UTF-8 must not end the answer: it is replaced.
    out << "Content-Type: application/json\n" << securityHeaders() << "Cache-Control: no-store\n\n"
        << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.flush();
}

// The suggestions search the entries' names, the key attribute, and
// read nothing else, unless an IgnoreType value may stand in any attribute.
ReadRequest suggestionRead(const DomainSettings& settings)
{
    // The loop in suggestionsAnswer sets no limit of its own; kSuggestionCount enters here alone.
    return {{settings.field(0).attribute}, settings.getIgnoreType().empty(), kSuggestionCount};
}

// Takes its argument by value, so the caller's text keeps its blanks; the suggestions echo and
// search the text as it was typed.
std::string trimmed(std::string text)
{
    trimBlanks(text);
    return text;
}

} // namespace

void suggestionsAnswer(const PageContext& context, const std::string& text)
{
    const DomainSettings& s = context.settings;
    // The list is created as an explicit array, so that an answer without matches carries [] and
    // not null.
    nlohmann::json answer = {{"query", text}, {"suggestions", nlohmann::json::array()}};
    // The check for zero fields must come before field(0) is read below and in suggestionRead.
    // Switched-off suggestions answer 404; blank text or a domain without fields answers 200 with
    // an empty list, and no search is run.
    if (!s.getSearchSuggestions() || s.getFieldCount() == 0 || trimmed(text).empty()) {
        sendJson(context.out, s.getSearchSuggestions() ? Status::Ok : Status::NotFound, answer);
        return;
    }
    const TextSearch search(s, std::vector<std::string>{s.field(0).attribute}, text);
    const Listing listing =
        collectListing(s, search, RenderMode::ResultRow, Ordering::Collation, suggestionRead(s), nullptr,
                       context.request.keptConnections());
    // Diagnostics go to standard error, apart from the response on context.out, whatever the
    // outcome.
    std::cerr << listing.diagnostic;
    if (listing.outcome != Outcome::Found) {
        answer["error"] = tr("The directory cannot search now.");
        sendJson(context.out, Status::BadGateway, answer);
        return;
    }
    for (const ListedEntry& listed : listing.entries) {
        const std::string name(listed.entry.key().value);
        nlohmann::json suggestion = {{"name", name}};
        if (s.getDisplayFullInfoLink()) {
            // programAddress is used rather than programLink because the address travels in JSON,
            // where markup escaping such as "&amp;" would become part of it.
            suggestion["href"] = programAddress(s, context.domain, {{"info", name}});
        }
        answer["suggestions"].push_back(suggestion);
    }
    sendJson(context.out, Status::Ok, answer);
}

void scriptAnswer(const PageContext& context, const std::string& name)
{
    // Names are compared exactly, and whatever is neither "suggest" nor "edit" ends as a null
    // pointer, which leads to the 404 page.
    const char* const script = name == "suggest" ? kSuggestScript : name == "edit" ? kEditScript : nullptr;
    if (script == nullptr) {
        Document page = newPage(context, tr("Script"));
        problem(page, Status::NotFound, tr("No such script"),
                fill(tr("This program serves no script named {1}."), {quoted(context.settings, name)}));
        page.send(context.out);
        return;
    }
    // Unlike the JSON answers, which are not stored, a script may be reused from the cache for
    // 3600 seconds, so a changed script can take an hour to reach a browser.
    context.out << "Content-Type: text/javascript; charset=UTF-8\n"
                << securityHeaders() << "Cache-Control: max-age=3600\n\n"
                << script;
    context.out.flush();
}

std::string csvCell(const std::string& value)
{
    std::string cell = "\"";
    // Only the first character decides on the apostrophe: =1+2 becomes "'=1+2", while 1+2 stays
    // "1+2". The empty check guards front(), and an empty value gives a cell of two quotes.
    if (!value.empty() && std::string("=+-@\t\r").find(value.front()) != std::string::npos) {
        cell += '\'';
    }
    for (char c : value) {
        cell += c;
        // The quote is already added once above, so this second one doubles it: 5" disk becomes
        // "5"" disk".
        if (c == '"') {
            cell += '"';
        }
    }
    return cell + "\"";
}

namespace {

// Fields of the information page, which the table's columns follow.
std::vector<int> exportedFields(const DomainSettings& s)
{
    std::vector<int> fields;
    for (int j = 0; j < s.getFieldCount(); ++j) {
        // Field 0 is exported even when the information page leaves it out, so each row keeps its
        // key column.
        if (s.field(j).inInformation || j == 0) {
            fields.push_back(j);
        }
    }
    return fields;
}

void sendCsv(const PageContext& context, const std::string& fileName, const Listing& listing)
{
    const DomainSettings& s = context.settings;
    const std::vector<int> fields = exportedFields(s);
    std::ostream& out = context.out;
    // The blank line that ends the header comes from the last line feed here; the byte order mark
    // must follow it as the first bytes of the body.
    out << "Content-Type: text/csv; charset=UTF-8; header=present\n"
        << attachmentHeader(fileName, ".csv") << "\n"
        << securityHeaders() << "\n";
    // The byte order mark tells spreadsheet programs that the file is UTF-8.
    out << "\xEF\xBB\xBF";
    std::string row;
    for (int j : fields) {
        // An empty row marks the first column reliably, because csvCell returns at least its two
        // quotes even for an empty label.
        row += (row.empty() ? "" : ",") + csvCell(s.field(j).label);
    }
    out << row << "\r\n";
    for (const ListedEntry& listed : listing.entries) {
        row.clear();
        // Walks the same field list as the heading row, so cells and labels stay aligned; a field
        // without values still yields an empty quoted cell.
        for (std::size_t n = 0; n < fields.size(); ++n) {
            std::string joined;
            for (std::string_view value : listed.entry.at(fields[n]).shownValues()) {
                // Several values share one cell, for example "a; b". The formula check in csvCell
                // then sees only the start of the joined text.
                joined += joined.empty() ? "" : "; ";
                joined += value;
            }
            row += (n == 0 ? "" : ",") + csvCell(joined);
        }
        out << row << "\r\n";
    }
    out.flush();
}

// A page that says why there is no download.
void refuseExport(const PageContext& context, Status status, const std::string& heading, const std::string& message)
{
    Document page = newPage(context, tr("Download"));
    problem(page, status, heading, message);
    page << wayBack(context.settings);
    page.send(context.out);
}

} // namespace

void exportAnswer(const PageContext& context, const std::string& format)
{
    const DomainSettings& s = context.settings;
    // The checks run from the cheapest on and each one returns, so a refused request never reaches
    // the directory.
    if (!s.getExportResults()) {
        refuseExport(context, Status::Forbidden, tr("Downloads are switched off"),
                     tr("This directory does not offer its result lists for download."));
        return;
    }
    if (format != "vcard" && format != "csv") {
        refuseExport(context, Status::BadRequest, tr("No such download"), tr("A result list downloads as vCard or CSV."));
        return;
    }
    // A missing parameter is treated like an empty one; whether an empty option is acceptable is
    // left to requestedSearch.
    const std::string text = context.value("searchfor").value_or(std::string());
    const std::string option = context.value("selectoption").value_or(std::string());
    const std::optional<TextSearch> search = requestedSearch(s, option, text);
    if (!search) {
        refuseExport(context, Status::BadRequest, tr("Choose what to search by"),
                     fill(tr("{1} is not one of this directory's search fields."), {quoted(s, option)}));
        return;
    }
    const bool vcard = format == "vcard";
    std::vector<CollectedEntry> messages;
    // The two formats draw on different results: the callback copies entries into messages for a
    // vCard file only, while sendCsv reads listing.entries. Both pass through the same outcome and
    // emptiness checks below.
    const Listing listing =
        collectListing(s, *search, vcard ? RenderMode::Vcard : RenderMode::FullInfo, Ordering::Collation, {},
                       [&](const CollectedEntry& entry) {
                           if (vcard) {
                               messages.push_back(entry);
                           }
                       },
                       context.request.keptConnections());
    std::cerr << listing.diagnostic;
    // A failed search must be told apart from an empty one before any file header is sent, since
    // afterwards the answer could no longer become a page with an error status.
    if (listing.outcome != Outcome::Found) {
        Document page = newPage(context, tr("Download"));
        directoryProblem(context, page, listing);
        page.send(context.out);
        return;
    }
    if (listing.entries.empty()) {
        refuseExport(context, Status::NotFound, tr("Nothing to download"),
                     fill(tr("No entry matches {1}."), {quoted(s, text)}));
        return;
    }
    // The file is named after the domain and the searched text without its outer blanks: domain
    // "example" and text " smith " give "example smith".
    const std::string fileName = context.domain + " " + trimmed(text);
    if (vcard) {
        sendVcardFile(context.request, fileName, messages, securityHeaders());
    } else {
        sendCsv(context, fileName, listing);
    }
}

} // namespace html5
