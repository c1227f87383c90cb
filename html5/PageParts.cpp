/*
 * Builds the markup and the failure pages that the Html5 pages have in common. The string helpers
 * return finished markup, and the functions that take a Document add to it without sending it, so
 * the caller still has to call send. directoryProblem chooses the wording for an outcome, passes
 * it to problem and adds the way back.
 */
#include "html5/PageParts.h"

#include "config/DomainSettings.h"
#include "html5/EntryMarkup.h"
#include "html5/Language.h"
#include "text/Markup.h"
#include "text/Translation.h"

namespace html5 {

using i18n::fill;
using i18n::tr;

std::string quoted(const DomainSettings& settings, const std::string& value)
{
    // TRANSLATORS: a searched text or entry name between the quotation marks of your language.
    return fill(tr("&#8220;{1}&#8221;"), {isolated(settings, markup::text(value))});
}

// The text goes in as markup, so plain values must be escaped before they get here. A null class
// name leaves the class attribute out.
std::string paragraph(const std::string& markup, const char* className)
{
    return std::string("<p") + (className ? std::string(" class=\"") + className + "\"" : "") + ">" + markup +
           "</p>\n";
}

// The start page when the domain names one; the search box of every page
// is the other way on.
std::string wayBack(const DomainSettings& settings)
{
    if (settings.getUrlReturnLink().empty()) {
        return paragraph(tr("Use the search box above to look for someone else."));
    }
    return paragraph("<a href=\"/" + markup::attr(settings.getUrlReturnLink()) + "\">" + tr("Back to the start page") +
                     "</a>");
}

Document newPage(const PageContext& context, const std::string& title)
{
    // The title is often provisional: callers replace it once they know the entry's name.
    Document page(context.settings, context.domain, title);
    SearchBox box;
    box.option = context.value("selectoption").value_or(std::string());
    box.text = context.value("searchfor").value_or(std::string());
    page.searchBox(box);
    page.languageMenu(languageMenu(context.request));
    return page;
}

void problem(Document& page, Status status, const std::string& heading, const std::string& message)
{
    // Neither sends the page nor adds a way back; callers do both, except that directoryProblem
    // adds the way back itself.
    page.status(status);
    page.heading(heading);
    page << "<div class=\"message failure\" role=\"alert\">" + paragraph(message) + "</div>\n";
}

void directoryProblem(const PageContext& context, Document& page, const Listing& listing)
{
    directoryProblem(context, page, listing.outcome, listing.ldapResult);
}

void directoryProblem(const PageContext& context, Document& page, Outcome outcome, int ldapResult)
{
    std::string contact;
    if (!context.settings.getTechContact().empty()) {
        // The two placeholders stand for the start and end of the link, so a translation can put
        // the linked words anywhere in its sentence.
        contact = " " + fill(tr("If this goes on, please tell {1}the webmaster{2}."),
                             {"<a href=\"" + markup::attr(mailTarget(context.settings.getTechContact())) + "\">",
                              "</a>"});
    }
    // No library code is shown in this case, because a failed connection can leave the code at 0,
    // which would read as success.
    if (outcome == Outcome::Unreachable) {
        problem(page, Status::BadGateway, tr("The directory cannot be reached"),
                tr("The directory server did not answer. Please try again in a moment.") + contact);
    } else if (outcome == Outcome::BindRefused) {
        problem(page, Status::BadGateway, tr("The directory refused this site"),
                fill(tr("The directory did not accept this site's identity ({1})."),
                     {markup::text(ldap_err2string(ldapResult))}) +
                    contact);
    } else {
        // Takes whatever outcome is left, Found included, so this must not be called after a
        // search that went through.
        problem(page, Status::BadGateway, tr("The directory could not search"),
                fill(tr("The directory answered: {1}."), {markup::text(ldap_err2string(ldapResult))}) + contact);
    }
    page << wayBack(context.settings);
}

std::string hidden(const std::string& name, const std::string& value)
{
    // Name and value are both escaped here, so callers pass them plain; escaping them first would
    // post the escaped text back.
    return "<input type=\"hidden\" name=\"" + markup::attr(name) + "\" value=\"" + markup::attr(value) + "\">\n";
}

std::string formOpening(const PageContext& context, bool upload)
{
    const std::string& language = context.settings.linkLanguage();
    // The form tag comes first in the result and the hidden inputs after it. modifyForm relies on
    // this when it adds attributes before the first closing bracket.
    return "<form class=\"change-form\" method=\"post\" action=\"" + markup::attr(programPath(context.settings)) +
           "\"" + (upload ? " enctype=\"multipart/form-data\"" : "") + ">\n" + hidden("quorlexdomain", context.domain) +
           (language.empty() ? "" : hidden("lang", language));
}

std::string passwordInput(const char* name, const char* label)
{
    // The result ends in exactly one line break after the input, which the forms cut off when they
    // attach a note.
    return std::string("<label for=\"") + name + "\">" + label + "</label><input type=\"password\" id=\"" + name +
           "\" name=\"" + name + "\" autocomplete=\"current-password\" required>\n";
}

} // namespace html5
