/*
 * Answers a load balancer's probe in steps that stop at the first failure: the check's name, the
 * domain a directory check needs, the settings, then the directory itself. The dispatcher asks
 * asksForHealth before it requires a domain, so a probe may come without one. Each path through
 * answerHealth ends in one call of answer, which turns the outcome into the HTTP status, the text
 * and, on failure, a log line. The directory step connects with the request's settings, so these
 * must be read before it.
 */
#include "cgi/Health.h"

#include <optional>
#include <string>

#include "text/ErrorLog.h"
#include "cgi/Request.h"
#include "directory/DirectorySession.h"
#include "text/PlainText.h"

namespace {

void answer(Request& request, bool healthy, const std::string& text)
{
    // Whatever a failing step wrote for a page is no part of the answer.
    request.response.discard();
    request.out << (healthy ? "Status: 200 OK\n" : "Status: 503 Service Unavailable\n")
                << "Content-Type: text/plain; charset=utf-8\nCache-Control: no-store\n\n"
                << text << "\n";
    if (!healthy) {
        errorlog::write("quorlex: health check: " + text);
    }
}

// Empty when the directory answered; the reason otherwise.
std::string rootDseFailure(Request& request)
{
    DirectorySession session(request.settings, SessionAction::Search, request.settings.getLdapServer());
    // The connection's own diagnostic goes to the log only; the client gets the general sentence.
    if (const std::optional<SessionFailure> failed = session.connect()) {
        errorlog::write(failed->diagnostic);
        return "the directory cannot be reached";
    }
    // In LDAP "1.1" asks for no attributes, so the entry comes back without its contents. The
    // empty base with base scope names the root DSE, and one entry is the size limit.
    char noAttributes[] = "1.1";
    char* attributes[] = {noAttributes, nullptr};
    LDAPMessage* raw = nullptr;
    const int result = ldap_search_ext_s(session.handle(), "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                                         nullptr, nullptr, nullptr, 1, &raw);
    const SearchResponse response(raw);
    return result == LDAP_SUCCESS ? std::string()
                                  : std::string("the directory's root DSE cannot be read: ") + ldap_err2string(result);
}

} // namespace

bool asksForHealth(const Request& request)
{
    if (request.occurringKey("health") != nullptr) {
        return true;
    }
    // The form reader skips a key without "=".
    const std::string query = "&" + request.queryString() + "&";
    return query.find("&health&") != std::string::npos;
}

void answerHealth(Request& request)
{
    // Null for a request recognised by its query string alone; that counts as an empty value, so
    // "?health" and "?health=" both ask for the configuration check.
    const cgicc::FormEntry* health = request.occurringKey("health");
    const std::string check = health == nullptr ? std::string() : health->getValue();
    const bool directory = check == "directory";
    if (!check.empty() && !directory) {
        answer(request, false, "unknown health check \"" + withVisibleControls(check) +
                                   "\": ?health or ?health=directory");
        return;
    }
    const cgicc::FormEntry* domain = request.givenKey("quorlexdomain");
    if (directory && domain == nullptr) {
        answer(request, false, "?health=directory needs the domain (quorlexdomain)");
        return;
    }
    const Message message = request.readSettings(domain == nullptr ? std::string() : domain->getValue());
    // Tested before the message, because an unreadable file fails the check with or without a
    // domain.
    if (!request.settings.getConfigurationReadError().empty()) {
        answer(request, false, "cannot read the configuration file " +
                                   withVisibleControls(request.settings.getConfigurationPath()) + ": " +
                                   request.settings.getConfigurationReadError());
        return;
    }
    // Without a domain the settings are read for an empty name, and what is reported about that
    // name does not make the check fail.
    if (domain != nullptr && !message.empty()) {
        answer(request, false, message.plain());
        return;
    }
    const std::string failure = directory ? rootDseFailure(request) : std::string();
    answer(request, failure.empty(), failure.empty() ? "ok" : failure);
}
