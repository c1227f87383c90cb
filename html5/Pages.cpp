/*
 * Answers Html5 requests with search results, an entry, its vCard, the forms to modify or delete
 * it, or the result of a change. A page function starts a Document with newPage, checks settings
 * and request, asks the directory where it needs to, appends the markup its helpers return and
 * ends with send. A refusal writes its problem, sends and returns, so that nothing is added to a
 * page already sent. typedModifyForm and typedAddForm only return a form, for a caller to place in
 * a page. Helpers exchange finished markup, so plain values are escaped before they are joined to
 * it.
 */
#include "html5/Pages.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "render/Page.h"
#include "text/Markup.h"
#include "config/DomainSettings.h"
#include "text/ErrorLog.h"
#include "html5/ChangeRecords.h"
#include "html5/Document.h"
#include "html5/EntryMarkup.h"
#include "html5/FormInputs.h"
#include "html5/Finding.h"
#include "search/Listing.h"
#include "render/ResultListing.h"

#include "html5/PageParts.h"
#include "html5/Language.h"
#include "text/Translation.h"
#include "html5/Security.h"
#include "render/ModifyFormKeys.h"
#include "directory/LdapEscape.h"
#include "search/SearchFilter.h"
#include "update/PhotoChange.h"
#include "update/ValueChanges.h"
#include "text/UrlCoding.h"
#include "directory/Ldap.h"

namespace html5 {

// Inside these initializers "request" is the parameter, not the member, so they do not depend on
// the order in which the members are declared.
PageContext::PageContext(Page& request)
    : request(request), settings(request.settings), domain(request.domain), out(request.out)
{
}

// Keeps an absent key apart from an empty one. requestedPage needs the difference: no page key
// means page 1, while an empty one is refused. Callers that do not care use value_or.
std::optional<std::string> PageContext::value(const std::string& key) const
{
    const cgicc::FormEntry* entry = request.occurringKey(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->getValue();
}

namespace {

using i18n::fill;
using i18n::tr;
using i18n::trn;
using Keys = std::vector<std::pair<std::string, std::string>>;

// The one search in the collation of the domain's language (or the order
// given); a failure's diagnostic goes to the error log.
Listing findEntries(const PageContext& context, const std::string& filter, RenderMode mode,
                    Ordering ordering = Ordering::Collation,
                    const std::function<void(const CollectedEntry&)>& each = nullptr)
{
    // The callback is passed through to collectListing; vcardPage uses it to gather the messages
    // themselves rather than the listed entries.
    Listing listing = collectListing(context.settings, filter, mode, ordering, each, context.request.keptConnections());
    errorlog::write(listing.diagnostic);
    return listing;
}

// Both notices can appear together. They belong before the entries, because the listing still
// holds what the directory did return and the reader should know it is incomplete.
void notices(Document& page, const Listing& listing)
{
    if (listing.sizeLimited) {
        page << std::string("<p class=\"notice\" role=\"status\">") +
                    tr("The directory's size limit was reached: not every matching entry is shown. Please try a "
                       "more specific search.") +
                    "</p>\n";
    }
    if (listing.partial) {
        page << std::string("<p class=\"notice\" role=\"status\">") +
                    tr("The directory returned partial results only.") + "</p>\n";
    }
}

// The first field cell follows the name heading, as in the result rows of
// the other page types.
int firstCellPosition(const DomainSettings& settings)
{
    // With 3 name attributes the cells start at position 4. With 0 they start at 2, and a negative
    // setting starts them at 1.
    const int names = settings.getInfoDisplayNumberOfConcatenationAttributes();
    if (names > 0) {
        return names + 1;
    }
    return names == 0 ? 2 : 1;
}

// Links of one entry: vCard, Modify, Delete, Map, as the domain offers,
// each appended to the one list.
std::string entryActions(const PageContext& context, const ProgramLinks& links, const ListedEntry& listed,
                         bool details)
{
    const DomainSettings& s = context.settings;
    const std::string_view key = listed.entry.key().value;
    std::string items;
    // Address and text are put in as they are, so both must already be fit for markup.
    auto item = [&items](const std::string& href, const char* text, const char* className = nullptr) {
        items += "<li><a ";
        if (className != nullptr) {
            items += "class=\"";
            items += className;
            items += "\" ";
        }
        items += "href=\"";
        items += href;
        items += "\">";
        items += text;
        items += "</a></li>";
    };
    if (details && s.getDisplayFullInfoLink()) {
        item(links("info", key), tr("Details"));
    }
    if (s.getDisplayVcard()) {
        item(links("vcard", key), tr("vCard"));
    }
    if (s.getUpdateModify()) {
        item(links("createupdateform", key), tr("Modify"));
    }
    if (s.getDeleteEntry()) {
        // Deletion goes by the dn while the other links go by the key: several entries can share a
        // key, but a dn names one entry.
        item(links("createdeleteform", listed.entry.dn), tr("Delete"), "danger");
    }
    // Built for the entries shown only: a long list shows a page of them.
    if (s.getDisplayMapURL()) {
        // Even with maps switched on, an address may give no map link, and then the item is left
        // out.
        if (const std::optional<std::string> map = listed.entry.address.mapUrl(s.map())) {
            item(*map, s.map().linkText.c_str());
        }
    }
    return items.empty() ? std::string() : "<ul class=\"actions\">" + items + "</ul>";
}

// Shows the entries from first up to but not including last. The caller must keep last within the
// listing, as the index is not checked here.
std::string resultTable(const PageContext& context, const Listing& listing, std::size_t first, std::size_t last)
{
    const DomainSettings& s = context.settings;
    std::vector<int> columns;
    for (int j = firstCellPosition(s); j < s.getFieldCount(); ++j) {
        if (s.field(j).inResultList) {
            columns.push_back(j);
        }
    }
    const ProgramLinks links(s, context.domain);
    // Runs parallel to columns: the opening at index c belongs to the field position at index c.
    // Both must be filled in the same order.
    std::vector<std::string> cellOpenings; // the same for every row
    for (int j : columns) {
        cellOpenings.push_back("<td data-label=\"" + markup::attr(s.field(j).label) + "\"" + ownDirection(s) + ">");
    }
    std::string table =
        std::string("<table class=\"results\">\n<thead><tr><th scope=\"col\">") + tr("Name") + "</th>";
    for (int j : columns) {
        table += "<th scope=\"col\">" + s.field(j).label + "</th>";
    }
    table += std::string("<th scope=\"col\">") + tr("Links") + "</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = first; i < last; ++i) {
        const ListedEntry& listed = listing.entries[i];
        const std::string name = entryName(context.request, listed.entry, RenderMode::ResultRow);
        table += "<tr><th scope=\"row\"";
        table += ownDirection(s);
        table += '>';
        if (s.getDisplayFullInfoLink()) {
            table += "<a href=\"";
            table += links("info", listed.entry.key().value);
            table += "\">";
            table += name;
            table += "</a>";
        } else {
            table += name;
        }
        table += "</th>";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            table += cellOpenings[c];
            // An empty field still gets its cell, since leaving it out would move the rest of the
            // row under the wrong headings.
            table += fieldMarkup(context.request, listed.entry, columns[c], PhotoSize::Thumbnail);
            table += "</td>";
        }
        table += "<td>";
        table += entryActions(context, links, listed, false);
        table += "</td></tr>\n";
    }
    table += "</tbody>\n</table>\n";
    return table;
}

// An entry's fields as its information page lists them, and its links.
std::string entryDetails(const PageContext& context, const ListedEntry& listed)
{
    const DomainSettings& s = context.settings;
    std::string rows;
    for (int j = 0; j < s.getFieldCount(); ++j) {
        if (!s.field(j).inInformation) {
            continue;
        }
        const std::string value = fieldMarkup(context.request, listed.entry, j, PhotoSize::Full);
        // Unlike the table, this list can drop a field without a value, as each term stands next
        // to its own definition.
        if (!value.empty()) {
            rows += "<dt>" + s.field(j).label + "</dt><dd" + ownDirection(s) + ">" + value + "</dd>\n";
        }
    }
    return (rows.empty() ? std::string() : "<dl class=\"entry\">\n" + rows + "</dl>\n") +
           entryActions(context, ProgramLinks(s, context.domain), listed, false) + "\n";
}

// The entry's PhotoAttribute picture beside its name, carried in the page
// itself (the policy allows data: images), named by the entry's key.
std::string portrait(const CollectedEntry& entry)
{
    if (entry.photo.empty()) {
        return std::string();
    }
    return "<img class=\"portrait\" src=\"data:image/jpeg;base64," + base64(entry.photo) + "\" alt=\"" +
           markup::attr(entry.key().value) + "\">\n";
}

// The page number of the request: 1 when the key is absent, nothing when
// it is not a number from 1 to 99999.
std::optional<std::size_t> requestedPage(const PageContext& context)
{
    const std::optional<std::string> text = context.value("page");
    if (!text) {
        return 1;
    }
    // The limit of five digits keeps the sum below small, so the multiplication cannot overflow
    // however long the text in the request is.
    if (text->empty() || text->size() > 5) {
        return std::nullopt;
    }
    std::size_t page = 0;
    for (char c : *text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can have for bytes beyond ASCII.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        // For "12" page becomes 1 and then 1 * 10 + 2 = 12. Leading zeros do no harm: "007" gives
        // 7, while "0" and "000" are refused below.
        page = page * 10 + static_cast<std::size_t>(c - '0');
    }
    if (page == 0) {
        return std::nullopt;
    }
    return page;
}

std::string pager(const PageContext& context, const std::string& option, const std::string& searchText,
                  std::size_t page, std::size_t pages)
{
    // Expects page to lie between 1 and pages. The first page gets no link back and the last none
    // forward, so the links stay within the result.
    if (pages <= 1) {
        return std::string();
    }
    // The links repeat the search itself, because a result page is found by running the search
    // again and not from anything kept between requests.
    auto link = [&](std::size_t target) {
        return programLink(context.settings, context.domain,
                           {{"searchfor", searchText}, {"selectoption", option}, {"page", std::to_string(target)}});
    };
    std::string nav = "<nav class=\"pager\" aria-label=\"" + markup::attr(tr("Result pages")) + "\">";
    if (page > 1) {
        nav += "<a rel=\"prev\" href=\"" + link(page - 1) + "\">" + tr("Previous page") + "</a>";
    }
    nav += "<span>" + fill(tr("Page {1} of {2}"), {std::to_string(page), std::to_string(pages)}) + "</span>";
    if (page < pages) {
        nav += "<a rel=\"next\" href=\"" + link(page + 1) + "\">" + tr("Next page") + "</a>";
    }
    return nav + "</nav>\n";
}

// The entries whose key is the request's; nothing after sending the page
// that says why there are none (404) or why the directory could not say
// (502).
std::optional<Listing> lookUp(const PageContext& context, Document& page, const std::string& key, RenderMode mode)
{
    // The page belongs to the caller, who must return at once when nothing comes back: the
    // response has been sent by then. When a listing is returned it has at least one entry, so
    // callers may use the first without a check.
    Listing listing = findEntries(context, keyFilter(key), mode);
    if (listing.outcome != Outcome::Found) {
        directoryProblem(context, page, listing);
    } else if (listing.entries.empty()) {
        problem(page, Status::NotFound, tr("No such entry"),
                fill(tr("The directory holds no entry named {1}."), {quoted(context.settings, key)}));
        page << wayBack(context.settings);
    } else {
        return listing;
    }
    page.send(context.out);
    return std::nullopt;
}

} // namespace

namespace {

// The summary of a search: how many entries match the searched text in
// the field (by its option's text in the page's language) or, for the
// quick search, in all fields; a sentence of its own for each, as a
// translation may need.
std::string summaryOf(const DomainSettings& settings, std::size_t count, const std::string& option,
                      const std::string& searchText)
{
    // Both parts are turned into markup here and put into the sentences as they are; fill must not
    // be given the plain search text.
    const std::string searched = quoted(settings, searchText);
    const std::string number = std::to_string(count);
    if (option == kQuickSearchOption) {
        // Zero has its own sentence instead of a plural form, so trn is asked for counts of 1 and
        // more: 1 takes the first wording and 5 the second in English.
        return count == 0 ? fill(tr("No entry matches {1} in all fields."), {searched})
                          : fill(trn("{1} entry matches {2} in all fields.", "{1} entries match {2} in all fields.",
                                     count),
                                 {number, searched});
    }
    const FieldDefinition* field = searchField(settings, option);
    // Without a known field or an option text the option's own key is named. Either is plain text
    // and is escaped.
    const std::string in = markup::text(field != nullptr && !field->optionText.empty() ? field->optionText : option);
    return count == 0 ? fill(tr("No entry matches {1} in {2}."), {searched, in})
                      : fill(trn("{1} entry matches {2} in {3}.", "{1} entries match {2} in {3}.", count),
                             {number, searched, in});
}

// Entries that matched only without regard to accents say so, with what
// they matched: "Also showing Bergström for “Bergstrom”".
std::string foldedNotice(const DomainSettings& settings, const Listing& listing, std::size_t first, std::size_t last,
                         const std::string& searchText)
{
    std::vector<std::string> texts;
    // Looks at the entries of the shown page only, so the notice does not name texts the reader
    // cannot find in the table.
    for (std::size_t i = first; i < last; ++i) {
        for (const std::string& text : listing.entries[i].foldedTexts) {
            // A text that matched in two rows is named once, at the place where it first came up.
            // The linear search is bounded by the size of a result page.
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
                texts.push_back(text);
            }
        }
    }
    if (texts.empty()) {
        return std::string();
    }
    std::string shown;
    for (const std::string& text : texts) {
        shown += (shown.empty() ? "" : ", ") + markup::text(text);
    }
    return paragraph(fill(tr("Also showing {1} for {2}, matched without regard to accents."),
                          {isolated(settings, shown), quoted(settings, searchText)}),
                     "notice");
}

std::string downloads(const PageContext& context, const std::string& option, const std::string& searchText)
{
    if (!context.settings.getExportResults()) {
        return std::string();
    }
    // The link carries the search but no page number, so it stands for the whole result whichever
    // page it is shown on.
    auto link = [&](const char* format, const char* text) {
        return "<li><a href=\"" +
               programLink(context.settings, context.domain,
                           {{"export", format}, {"searchfor", searchText}, {"selectoption", option}}) +
               "\">" + text + "</a></li>";
    };
    return "<ul class=\"downloads\">" + link("vcard", tr("Download all as vCard")) + link("csv", tr("Download as CSV")) +
           "</ul>\n";
}

} // namespace

void searchPage(const PageContext& context, const std::string& searchText)
{
    const DomainSettings& s = context.settings;
    Document page = newPage(context, tr("Search results"));
    const std::string option = context.value("selectoption").value_or(std::string());
    // The field and the page number are checked before the directory is asked, so a request that
    // cannot be answered costs no search.
    const std::optional<TextSearch> search = requestedSearch(s, option, searchText);
    if (!search) {
        problem(page, Status::BadRequest, tr("Choose what to search by"),
                option.empty() ? std::string(tr("The search names no field to search by."))
                               : fill(tr("{1} is not one of this directory's search fields."), {quoted(s, option)}));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    const std::optional<std::size_t> number = requestedPage(context);
    if (!number) {
        problem(page, Status::BadRequest, tr("No such result page"),
                tr("The page number must be a whole number from 1 to 99999."));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    // The whole result is fetched and sorted for each page shown, because the count and the place
    // of an entry in the order are known only from all of them.
    const Listing listing =
        collectListing(s, *search, RenderMode::ResultRow, Ordering::Collation, {}, nullptr, context.request.keptConnections());
    std::cerr << listing.diagnostic;
    if (listing.outcome != Outcome::Found) {
        directoryProblem(context, page, listing);
        page.send(context.out);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(s.getResultPageSize());
    const std::size_t count = listing.entries.size();
    // Rounds up: 45 entries at 20 a page give (45 + 19) / 20 = 3. No entries still count as one
    // page, so page 1 of an empty result is not refused below. The page size must be above zero,
    // as it is the divisor.
    const std::size_t pages = count == 0 ? 1 : (count + size - 1) / size;
    if (*number > pages) {
        problem(page, Status::NotFound, tr("No such result page"),
                fill(trn("This search has {1} page of results, not {2}.",
                         "This search has {1} pages of results, not {2}.", pages),
                     {std::to_string(pages), std::to_string(*number)}));
        // Shows the pager as it looks on the last page. Asked for page 7 of 3, the reader sees
        // page 3 of 3 with a link back to page 2.
        page << pager(context, option, searchText, pages, pages) << wayBack(s);
        page.send(context.out);
        return;
    }
    page.heading(tr("Search results"));
    notices(page, listing);
    // Ends here with the summary alone: there is no table, pager or download for an empty result.
    // Notices come before it, since a limit may be the reason nothing is shown.
    if (count == 0) {
        page << paragraph(summaryOf(s, count, option, searchText), "summary");
        page.send(context.out);
        return;
    }
    // Page 3 at 20 a page starts at index 40, and with 45 entries it ends at min(45, 60) = 45. The
    // summary counts from 1, so it says 41 to 45.
    const std::size_t first = (*number - 1) * size;
    const std::size_t last = std::min(count, first + size);
    std::string summary = summaryOf(s, count, option, searchText);
    if (pages > 1) {
        summary += " " + fill(tr("Showing {1} to {2}."), {std::to_string(first + 1), std::to_string(last)});
    }
    page << paragraph(summary, "summary");
    page << foldedNotice(s, listing, first, last, searchText);
    page << resultTable(context, listing, first, last);
    page << pager(context, option, searchText, *number, pages);
    page << downloads(context, option, searchText);
    page.send(context.out);
}

void informationPage(const PageContext& context, const std::string& key)
{
    const DomainSettings& s = context.settings;
    Document page = newPage(context, tr("Entry"));
    const std::optional<Listing> found = lookUp(context, page, key, RenderMode::FullInfo);
    if (!found) {
        return;
    }
    const Listing& listing = *found;
    notices(page, listing);
    // A key need not be unique. With several entries the page is titled by the key and each entry
    // gets its own heading; a single entry lends its name to the page.
    const bool several = listing.entries.size() > 1;
    page.title(several ? key : std::string(listing.entries[0].entry.key().value));
    page.heading(several ? fill(tr("Entries named {1}"), {quoted(s, key)})
                         : isolated(s, entryName(context.request, listing.entries[0].entry, RenderMode::FullInfo)));
    for (const ListedEntry& listed : listing.entries) {
        if (several) {
            page << std::string("<h2") + ownDirection(s) + ">" +
                        entryName(context.request, listed.entry, RenderMode::FullInfo) + "</h2>\n";
        }
        // Portrait and details are strings that may be empty, so an entry without a photo needs no
        // case of its own.
        page << portrait(listed.entry) << entryDetails(context, listed);
    }
    page << wayBack(s);
    page.send(context.out);
}

void vcardPage(const PageContext& context, const std::string& key)
{
    // The card is the one the other page types send: their order, and
    // every message as their card file takes it.
    std::vector<CollectedEntry> messages;
    const Listing listing = findEntries(context, keyFilter(key), RenderMode::Vcard, Ordering::Classic,
                                        [&](const CollectedEntry& entry) { messages.push_back(entry); });
    // The listing decides whether there is a card to send, but the card is made from the gathered
    // messages. No Document exists yet at this point, as the card is a response of its own; that
    // is why the security headers are handed over here.
    if (listing.outcome == Outcome::Found && !listing.entries.empty()) {
        sendVcardFile(context.request, key, messages, securityHeaders());
        return;
    }
    Document page = newPage(context, tr("vCard"));
    if (listing.outcome != Outcome::Found) {
        directoryProblem(context, page, listing);
    } else {
        problem(page, Status::NotFound, tr("No such entry"),
                fill(tr("There is no vCard: the directory holds no entry named {1}."), {quoted(context.settings, key)}));
        page << wayBack(context.settings);
    }
    page.send(context.out);
}

namespace {

// The domain alone is the address of its search page, and so is the domain
// with the language the reader chose in the language menu.
bool asksForSearchPage(const PageContext& context)
{
    // The language key is left out of the count only where languages are offered. Domain and
    // language then count as 1 and show the search page, and one more key makes 2 and a bad
    // request. On other domains a language key counts like the rest.
    const bool languageKey = offersLanguages(context.settings);
    const std::vector<cgicc::FormEntry>& entries = context.request.formEntries();
    const auto keys = std::count_if(entries.begin(), entries.end(), [languageKey](const cgicc::FormEntry& entry) {
        return !(languageKey && strcasecmp(entry.getName().c_str(), "lang") == 0);
    });
    // Only the number is tested: the one key left is taken to be the domain, and its name is not
    // looked at.
    return keys == 1;
}

} // namespace

void noActionPage(const PageContext& context)
{
    Document page = newPage(context, tr("Search"));
    if (asksForSearchPage(context)) {
        page.heading(tr("Search the directory"));
        page << paragraph(tr("Type a name, a number or a part of one into the search box above, and choose what to "
                             "search by."));
        page.send(context.out);
        return;
    }
    // Requests with keys that led to no other page end here, and are told so instead of being
    // shown an ordinary search page.
    problem(page, Status::BadRequest, tr("Nothing to do"),
            tr("The request asks for nothing this directory knows. Type a name or number into the search box."));
    page << wayBack(context.settings);
    page.send(context.out);
}

namespace {

// The input must be the last tag in the text, because the attributes are inserted before the last
// closing bracket. A label in front is therefore left alone, but a line break or an element after
// the input would not fit the note that follows. An empty message gives the input back unchanged.
std::string withNote(std::string input, const std::string& noteId, const std::string& message)
{
    if (message.empty()) {
        return input;
    }
    input.insert(input.rfind('>'), " aria-describedby=\"" + noteId + "\" aria-invalid=\"true\"");
    return input + fieldNote(noteId, message) + "\n";
}

// typedName: what the user typed into the identity input, when the form
// comes back.
std::string identityInputs(const DomainSettings& s, const FieldNote& note = {},
                           const std::optional<std::string>& typedName = std::nullopt)
{
    const bool byName = !s.getLoginFilter().empty();
    std::string inputs;
    if (s.getUpdateDnInput()) {
        // What the user typed comes first, even if empty. The default dn is offered only when the
        // domain has no login filter, since with one the input asks for a user name and a dn would
        // be the wrong kind of value.
        const std::string shown = typedName                                            ? *typedName
                                  : !byName && s.getUpdateDefaultDisplayDn() ? s.getDefaultDisplayDn()
                                                                             : std::string();
        const std::string input = std::string("<label for=\"updatebinddn\">") +
                                  (byName ? tr("User name") : tr("Admin Id")) +
                                  "</label><input type=\"text\" id=\"updatebinddn\" name=\"updatebinddn\" "
                                  "autocomplete=\"username\" value=\"" + markup::attr(shown) + "\" required>";
        inputs += note.key == "updatebinddn" ? withNote(input, "updatebinddn-note", note.message) : input + "\n";
    }
    if (s.getUpdatePassword()) {
        const std::string password = passwordInput("updatepassword", tr("Password"));
        // Cuts off the line break that passwordInput ends with, so that the note follows the input
        // directly; withNote adds a line break again. The password itself is not filled in when
        // the form comes back.
        inputs += note.key == kPasswordNote ? withNote(password.substr(0, password.size() - 1),
                                                          "updatepassword-note", note.message)
                                               : password;
    }
    return inputs;
}

// The photo's inputs: a JPEG file that replaces it and a box that removes
// it (checked again when the form comes back with it checked).
std::string photoInputs(const PageContext& context, const FieldNote& note)
{
    // A browser does not let a page preset a file input, so after a refused change the file has to
    // be chosen again. Only the box below can keep its state.
    const std::string file = std::string("<label for=\"photofile\">") + tr("Change photo") +
                             "</label><input type=\"file\" id=\"photofile\" name=\"photofile\" accept=\"image/jpeg\">";
    const bool removing = context.request.givenKey(entry_update::kRemovePhotoKey) != nullptr;
    return (note.key == entry_update::kPhotoFileKey ? withNote(file, "photofile-note", note.message) : file + "\n") +
           "<label for=\"removephoto\">" + tr("Remove photo") + "</label><input type=\"checkbox\" id=\"removephoto\" "
           "name=\"removephoto\" value=\"T\"" + (removing ? " checked" : "") + ">\n";
}

// The modify form of an entry, each field's inputs as the caller makes
// them; the message beside the password input, if the note names it.
std::string modifyForm(const PageContext& context, const std::string& dn, const std::string& key,
                       const std::function<std::string(int)>& inputsOf, const FieldNote& note = {},
                       const std::optional<std::string>& typedName = std::nullopt)
{
    const DomainSettings& s = context.settings;
    const bool photo = !s.getPhotoAttribute().empty();
    // The form is multipart only when it has a file input, because a file's content is not sent
    // with the ordinary encoding.
    std::string form = formOpening(context, photo);
    if (offersLanguages(s)) {
        // The texts of the script's "Add another" buttons in the page's language.
        form.insert(form.find('>'), " data-add-another=\"" + markup::attr(tr("Add another")) +
                                        "\" data-add-another-named=\"" + markup::attr(tr("Add another {1}")) +
                                        "\" data-another-value=\"" + markup::attr(tr("{1}, another value")) + "\"");
    }
    form += hidden("entrydn", hexControlsInDn(dn)) + hidden("ldapcn", key) + "<div class=\"form-grid\">\n";
    for (int j = 1; j < s.getFieldCount(); ++j) {
        const FieldDefinition& field = s.field(j);
        if (!field.modifiable) {
            continue;
        }
        const std::string inputs = inputsOf(j);
        if (inputs.rfind("<span>", 0) == 0) {
            form += "<span class=\"label\">" + field.label + "</span>" + inputs;
        } else {
            form += "<label for=\"field-" + std::to_string(j) + "\">" + field.label + "</label>" + inputs;
        }
    }
    if (photo) {
        form += photoInputs(context, note);
    }
    form += "</div>\n";
    const std::string identity = identityInputs(s, note, typedName);
    if (!identity.empty()) {
        form += "<div class=\"form-grid\">\n" + identity + "</div>\n";
    }
    return form + "<button type=\"submit\">" + tr("Save changes") + "</button>\n</form>\n";
}

std::string modifyForm(const PageContext& context, const ListedEntry& listed)
{
    return modifyForm(context, listed.entry.dn, std::string(listed.entry.key().value),
                      [&](int j) { return fieldInputs(context.settings, j, listed.entry.at(j)); });
}

std::string entryLink(const PageContext& context, const std::string& key, const char* text)
{
    return paragraph("<a href=\"" + programLink(context.settings, context.domain, {{"info", key}}) + "\">" + text +
                     "</a>");
}

const char* kindHeading(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Updated: return tr("Entry updated");
    case ChangeKind::Added: return tr("Entry added");
    case ChangeKind::Deleted: return tr("Entry deleted");
    }
    return "";
}

std::string changedFields(const DomainSettings& settings, const ChangeRecord& record)
{
    if (!record.valuesKept) {
        std::string list = std::string("<p>") + tr("Changed fields:") + "</p>\n<ul>\n";
        for (const auto& field : record.fields) {
            list += "<li>" + field.first + "</li>\n";
        }
        return list + "</ul>\n";
    }
    const std::string newValue = tr("New value");
    std::string table = std::string("<table class=\"results\">\n<thead><tr><th scope=\"col\">") + tr("Field") +
                        "</th><th scope=\"col\">" + newValue + "</th></tr></thead>\n<tbody>\n";
    for (const auto& [label, value] : record.fields) {
        table += "<tr><th scope=\"row\">" + label + "</th><td data-label=\"" + markup::attr(newValue) + "\"" +
                 ownDirection(settings) + ">" +
                 (value.empty() ? std::string("<span class=\"muted\">") + tr("(removed)") + "</span>"
                                : markup::text(value)) +
                 "</td></tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

} // namespace

std::string typedModifyForm(const PageContext& context, const std::string& entryDn, const std::string& key,
                            const FieldNote& note)
{
    const DomainSettings& s = context.settings;
    return modifyForm(
        context, entryDn, key,
        [&](int j) {
            const std::string& attribute = s.field(j).attribute;
            return typedFieldInputs(s, j, entry_update::formValues(context.request, attribute),
                                    entry_update::formValues(context.request, shownValueKey(attribute)),
                                    strcasecmp(note.key.c_str(), attribute.c_str()) == 0 ? note.message
                                                                                         : std::string());
        },
        note, context.value("updatebinddn"));
}

std::string typedAddForm(const PageContext& context, const FieldNote& note)
{
    const DomainSettings& s = context.settings;
    std::string form = formOpening(context) +
                       hidden("adddn", context.value("adddn").value_or(std::string("new"))) +
                       "<div class=\"form-grid\">\n";
    for (int i = 0; i < s.getAddAttributeCount(); ++i) {
        const AddAttribute& added = s.addAttribute(i);
        const InputKind kind = inputKind(s, added.attribute);
        const std::string id = "add-" + markup::attr(added.formKey);
        std::string input = std::string("<input type=\"") + kind.type + "\" id=\"" + id + "\" name=\"" +
                            markup::attr(added.formKey) + "\"" +
                            (*kind.autocomplete ? std::string(" autocomplete=\"") + kind.autocomplete + "\"" : "") +
                            " value=\"" + markup::attr(context.value(added.formKey).value_or(std::string())) + "\"" +
                            (added.mandatory ? " required" : "") + ">";
        const bool noted = strcasecmp(note.key.c_str(), added.formKey.c_str()) == 0;
        form += "<label for=\"" + id + "\">" + fieldLabel(s, added.attribute) + (added.mandatory ? " *" : "") +
                "</label>" + (noted ? withNote(input, id + "-note", note.message) : input + "\n");
    }
    const std::string password = passwordInput("addpassword", tr("Administrator password"));
    form += note.key == kPasswordNote
                ? withNote(password.substr(0, password.size() - 1), "addpassword-note", note.message)
                : password;
    return form + "</div>\n<button type=\"submit\">" + tr("Add the entry") + "</button>\n</form>\n";
}

std::string fieldLabel(const DomainSettings& settings, const std::string& attribute)
{
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        if (strcasecmp(settings.field(j).attribute.c_str(), attribute.c_str()) == 0) {
            return settings.field(j).label;
        }
    }
    return markup::text(attribute);
}

std::string nameOfDn(const std::string& dn)
{
    LDAPDN parsed = nullptr;
    if (ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || parsed == nullptr ||
        parsed[0] == nullptr || parsed[0][0] == nullptr) {
        ldap_dnfree(parsed);
        return dn;
    }
    const berval& value = parsed[0][0]->la_value;
    std::string name(value.bv_val, value.bv_len);
    ldap_dnfree(parsed);
    return name;
}

void modifyFormPage(const PageContext& context, const std::string& key)
{
    const DomainSettings& s = context.settings;
    Document page = newPage(context, tr("Modify an entry"));
    page.noStore();
    if (!s.getUpdateModify()) {
        problem(page, Status::Forbidden, tr("Changes are switched off"),
                tr("This directory does not offer changes to its entries."));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    const std::optional<Listing> found = lookUp(context, page, key, RenderMode::ModifyForm);
    if (!found) {
        return;
    }
    const Listing& listing = *found;
    const ListedEntry& listed = listing.entries[0];
    page.title(fill(tr("Modify {1}"), {std::string(listed.entry.key().value)}));
    page.heading(
        fill(tr("Modify {1}"), {isolated(s, entryName(context.request, listed.entry, RenderMode::FullInfo))}));
    page << modifyForm(context, listed) << entryLink(context, key, tr("Back to the entry"));
    page.send(context.out);
}

void deleteConfirmationPage(const PageContext& context, const std::string& dn)
{
    const DomainSettings& s = context.settings;
    Document page = newPage(context, tr("Delete an entry"));
    page.noStore();
    if (!s.getDeleteEntry()) {
        problem(page, Status::Forbidden, tr("Deletion is switched off"), tr("This directory does not offer deletions."));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    const std::string name = nameOfDn(dn);
    const std::string shownName = isolated(s, markup::text(name));
    page.title(fill(tr("Delete {1}"), {name}));
    page.heading(fill(tr("Delete {1}?"), {shownName}));
    page << paragraph(fill(tr("The entry {1} and everything it holds will be deleted. This cannot be undone."),
                           {"<strong>" + shownName + "</strong>"}));
    page << paragraph(fill(tr("Its name in the directory: {1}"), {isolated(s, markup::text(dn))}), "muted");
    page << formOpening(context) + hidden("delentry", hexControlsInDn(dn)) + "<div class=\"form-grid\">\n" +
                passwordInput("deletepassword", tr("Administrator password")) + "</div>\n" +
                "<button class=\"danger\" type=\"submit\">" + tr("Delete the entry") + "</button>\n</form>\n";
    page << wayBack(s);
    page.send(context.out);
}

namespace {

void writeChangeResult(const PageContext& context, Document& page, const ChangeRecord& record);

// Why a signed result is not shown.
const char* refusalOf(SignedResultCheck check)
{
    switch (check) {
    case SignedResultCheck::Forged: return tr("The link's signature does not match: this server did not write it.");
    case SignedResultCheck::Expired:
        return tr("The result of a change is shown for an hour. The directory itself holds what the change did.");
    case SignedResultCheck::Malformed:
    case SignedResultCheck::Valid: break;
    }
    return tr("The link does not name a change. Please use the link the change led to.");
}

void signedResultPage(const PageContext& context, const std::string& token)
{
    const ResultKey key = readResultKey(context.settings);
    if (!key.problem.empty()) {
        configurationErrorPage(context.request, key.problem);
        return;
    }
    OpenedResult opened = openChangeResult(key.bytes, token);
    if (opened.check == SignedResultCheck::Valid && opened.record.domain != context.domain) {
        opened.check = SignedResultCheck::Malformed;
    }
    Document page = newPage(context, tr("Result of a change"));
    if (opened.check != SignedResultCheck::Valid) {
        errorlog::write(std::string("quorlex: a change result link refused: ") +
                        (opened.check == SignedResultCheck::Forged    ? "its signature does not match"
                         : opened.check == SignedResultCheck::Expired ? "it is older than an hour"
                                                                      : "it is malformed"));
        problem(page, Status::BadRequest,
                opened.check == SignedResultCheck::Expired ? tr("This result is no longer shown")
                                                           : tr("This result link is damaged"),
                refusalOf(opened.check));
        page << wayBack(context.settings);
        page.send(context.out);
        return;
    }
    writeChangeResult(context, page, opened.record);
}

} // namespace

void changeResultPage(const PageContext& context, const std::string& token)
{
    const DomainSettings& s = context.settings;
    if (!s.getChangeResultKeyFile().empty()) {
        signedResultPage(context, token);
        return;
    }
    Document page = newPage(context, tr("Result of a change"));
    if (!isToken(token)) {
        problem(page, Status::BadRequest, tr("This result link is damaged"),
                tr("The link does not name a change. Please use the link the change led to."));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    const std::optional<ChangeRecord> record = loadChangeRecord(s, token);
    if (!record || record->domain != context.domain) {
        problem(page, Status::NotFound, tr("This result is no longer kept"),
                tr("The result of a change is kept for an hour. The directory itself holds what the change did."));
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    writeChangeResult(context, page, *record);
}

void changeResultPage(const PageContext& context, const ChangeRecord& record)
{
    Document page = newPage(context, tr("Result of a change"));
    writeChangeResult(context, page, record);
}

namespace {

// The title of a change's result page, with the entry's name for {1}.
const char* titleOf(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Updated: return tr("{1} updated");
    case ChangeKind::Added: return tr("{1} added");
    case ChangeKind::Deleted: return tr("{1} deleted");
    }
    return "";
}

// The new entry as its information page shows it; false when the
// directory does not show it (to this site's identity), and the fields
// typed are listed instead.
bool addedEntry(const PageContext& context, Document& page, const ChangeRecord& record)
{
    if (record.key.empty()) {
        return false;
    }
    const Listing listing = findEntries(context, keyFilter(record.key), RenderMode::FullInfo);
    for (const ListedEntry& listed : listing.entries) {
        if (strcasecmp(listed.entry.dn.c_str(), record.dn.c_str()) == 0) {
            page << std::string("<h2") + ownDirection(context.settings) + ">" +
                        entryName(context.request, listed.entry, RenderMode::FullInfo) + "</h2>\n" +
                        entryDetails(context, listed);
            return true;
        }
    }
    return false;
}

void writeChangeResult(const PageContext& context, Document& page, const ChangeRecord& recordValue)
{
    const DomainSettings& s = context.settings;
    const ChangeRecord* const record = &recordValue;
    const bool unchanged = record->kind == ChangeKind::Updated && record->fields.empty();
    const std::string name = nameOfDn(record->dn);
    page.title(unchanged ? fill(tr("No changes to {1}"), {name}) : fill(titleOf(record->kind), {name}));
    page.heading(unchanged ? tr("No changes were made") : kindHeading(record->kind));
    const std::string who = "<strong>" + isolated(s, markup::text(name)) + "</strong>";
    std::string message;
    switch (record->kind) {
    case ChangeKind::Updated:
        message = record->fields.empty()
                      ? fill(tr("Nothing was changed: the form held the entry's values. {1} is as it was."), {who})
                      : fill(tr("{1} was changed."), {who});
        break;
    case ChangeKind::Added: message = fill(tr("{1} was added."), {who}); break;
    case ChangeKind::Deleted: message = fill(tr("{1} was deleted."), {who}); break;
    }
    if (record->trigger == TriggerRun::Failed) {
        page << "<div class=\"message failure\" role=\"alert\">" +
                    paragraph(tr("The update script could not be run; the error log of the web server says why.")) +
                    "</div>\n";
    }
    page << "<div class=\"message success\" role=\"status\">" + paragraph(message) +
                (record->trigger == TriggerRun::Ran ? paragraph(tr("The change was passed on to the update script."))
                                                    : std::string()) +
                "</div>\n";
    if (record->kind == ChangeKind::Added && addedEntry(context, page, *record)) {
        page << wayBack(s);
        page.send(context.out);
        return;
    }
    if (!record->fields.empty()) {
        page << changedFields(s, *record);
    }
    if (!record->key.empty()) {
        page << entryLink(context, record->key,
                          record->kind == ChangeKind::Added ? tr("Go to the new entry") : tr("Back to the entry"));
    }
    page << wayBack(s);
    page.send(context.out);
}

} // namespace

void configurationErrorPage(const Page& request, const std::string& message)
{
    Document page(request.settings, request.domain, i18n::tr("Configuration error"));
    problem(page, Status::InternalError, i18n::tr("Configuration error"),
            i18n::fill(i18n::tr("The configuration of this directory cannot be read: {1}"), {markup::text(message)}));
    page.send(request.out);
}

} // namespace html5
