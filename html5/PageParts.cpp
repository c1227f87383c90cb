#include "html5/PageParts.h"

#include "config/DomainSettings.h"
#include "html5/EntryMarkup.h"
#include "text/Markup.h"

namespace html5 {

std::string quoted(const std::string& value) { return "&#8220;" + markup::text(value) + "&#8221;"; }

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
        return paragraph("Use the search box above to look for someone else.");
    }
    return paragraph("<a href=\"/" + markup::attr(settings.getUrlReturnLink()) + "\">Back to the start page</a>");
}

Document newPage(const PageContext& context, const std::string& title)
{
    Document page(context.settings, context.domain, title);
    SearchBox box;
    box.option = context.value("selectoption").value_or(std::string());
    box.text = context.value("searchfor").value_or(std::string());
    page.searchBox(box);
    return page;
}

void problem(Document& page, Status status, const std::string& heading, const std::string& message)
{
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
        contact = " If this goes on, please tell <a href=\"" +
                  markup::attr(mailTarget(context.settings.getTechContact())) + "\">the webmaster</a>.";
    }
    if (outcome == Outcome::Unreachable) {
        problem(page, Status::BadGateway, "The directory cannot be reached",
                "The directory server did not answer. Please try again in a moment." + contact);
    } else if (outcome == Outcome::BindRefused) {
        problem(page, Status::BadGateway, "The directory refused this site",
                "The directory did not accept this site's identity (" +
                    markup::text(ldap_err2string(ldapResult)) + ")." + contact);
    } else {
        problem(page, Status::BadGateway, "The directory could not search",
                "The directory answered: " + markup::text(ldap_err2string(ldapResult)) + "." + contact);
    }
    page << wayBack(context.settings);
}

std::string hidden(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=\"" + markup::attr(name) + "\" value=\"" + markup::attr(value) + "\">\n";
}

std::string formOpening(const PageContext& context, bool upload)
{
    return "<form class=\"change-form\" method=\"post\" action=\"" + markup::attr(programPath(context.settings)) +
           "\"" + (upload ? " enctype=\"multipart/form-data\"" : "") + ">\n" + hidden("quorlexdomain", context.domain);
}

std::string passwordInput(const char* name, const char* label)
{
    return std::string("<label for=\"") + name + "\">" + label + "</label><input type=\"password\" id=\"" + name +
           "\" name=\"" + name + "\" autocomplete=\"current-password\" required>\n";
}

} // namespace html5
