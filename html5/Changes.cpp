#include "html5/Changes.h"

#include <strings.h>

#include <cctype>
#include <functional>

#include "directory/AttributeSyntax.h"
#include "directory/LdapReport.h"
#include "render/Page.h"
#include "config/ServerUrl.h"
#include "directory/DirectorySession.h"
#include "render/SessionReport.h"
#include "html5/ChangeRecords.h"
#include "html5/Language.h"
#include "html5/PageParts.h"
#include "html5/Security.h"
#include "text/Markup.h"
#include "text/Translation.h"
#include "text/UrlCoding.h"
#include "directory/LdapEscape.h"
#include "update/ChangeSteps.h"
#include "update/ModificationList.h"
#include "update/TriggerDataFile.h"
#include "update/PhotoChange.h"
#include "update/ValueChanges.h"
#include "update/AuditLog.h"

namespace html5 {

namespace {

using i18n::fill;
using i18n::tr;

// What the user is told when the directory refuses a change, by the
// library's result code.
struct Refusal {
    Status status;
    std::string heading;
    std::string message;
};

// notAllowed: the message for a refusal of the identity's rights, with
// the library's text for {1}.
Refusal refusalOf(int result, const char* notAllowed)
{
    const std::string text = markup::text(ldap_err2string(result));
    if (isUnreachable(result)) {
        return {Status::BadGateway, tr("The directory cannot be reached"),
                tr("The directory server did not answer; nothing was changed. Please try again in a moment.")};
    }
    switch (result) {
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
        return {Status::Forbidden, tr("Wrong password"),
                fill(tr("The directory did not accept this identity and password ({1}); nothing was changed."),
                     {text})};
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_UNWILLING_TO_PERFORM:
        return {Status::Forbidden, tr("Not allowed"), fill(notAllowed, {text})};
    case LDAP_NO_SUCH_OBJECT:
        return {Status::NotFound, tr("No such entry"),
                fill(tr("The directory holds no such entry ({1}); it may have been deleted already."), {text})};
    default:
        return {Status::BadRequest, tr("The directory refused the change"),
                fill(tr("The directory answered: {1}. Nothing was changed."), {text})};
    }
}

// The form of the change again, with what was typed and the note beside
// the field concerned (none: a note without key).
using FormAgain = std::function<std::string(const FieldNote&)>;

// Answers the request with the page of a refusal, a way to try again and
// the way back.
void refuse(const PageContext& context, const char* title, const Refusal& refusal, const std::string& again)
{
    Document page = newPage(context, title);
    page.noStore();
    problem(page, refusal.status, refusal.heading, refusal.message);
    page << again << wayBack(context.settings);
    page.send(context.out);
}

void refuseRequest(const PageContext& context, const char* title, const std::string& heading,
                   const std::string& message, const std::string& again)
{
    refuse(context, title, {Status::BadRequest, heading, message}, again);
}

std::string linkTo(const PageContext& context, const char* key, const std::string& value, const char* text)
{
    return paragraph("<a href=\"" + programLink(context.settings, context.domain, {{key, value}}) + "\">" + text +
                     "</a>");
}

// Connects and binds; false after answering the request with the page that
// says why.
bool openSession(const PageContext& context, DirectorySession& session, const char* title, const char* dn,
                 const std::string& password, const FormAgain& again, const char* notAllowed, ChangeAudit& audit,
                 const Refusal* wrongCredentials = nullptr)
{
    audit.identity(dn);
    // A key that cannot sign the result stops the change before it is made.
    if (!context.settings.getChangeResultKeyFile().empty()) {
        const ResultKey key = readResultKey(context.settings);
        if (!key.problem.empty()) {
            audit.stopped("the change result key cannot be read");
            configurationErrorPage(context.request, key.problem);
            return false;
        }
    }
    if (const std::optional<SessionFailure> failed = session.connect()) {
        audit.result(failed->result);
        logSessionFailure(*failed);
        Document page = newPage(context, title);
        directoryProblem(context, page, Outcome::Unreachable, LDAP_SERVER_DOWN);
        page.send(context.out);
        return false;
    }
    if (const std::optional<SessionFailure> failed = session.bind(dn, password.c_str())) {
        audit.result(failed->result);
        logSessionFailure(*failed);
        const bool wrong = failed->result == LDAP_INVALID_CREDENTIALS || failed->result == LDAP_INAPPROPRIATE_AUTH;
        refuse(context, title, wrong && wrongCredentials ? *wrongCredentials : refusalOf(failed->result, notAllowed),
               again(wrong ? FieldNote{kPasswordNote, tr("Not accepted: please check what you typed.")}
                           : FieldNote{}));
        return false;
    }
    return true;
}

// The result's token: signed when the domain has a key, else the name of
// a record kept here.
std::optional<std::string> resultToken(const PageContext& context, const ChangeRecord& record)
{
    if (context.settings.getChangeResultKeyFile().empty()) {
        return storeChangeRecord(context.settings, record);
    }
    const ResultKey key = readResultKey(context.settings);
    return key.problem.empty() ? signChangeResult(key.bytes, record) : std::nullopt;
}

// The language the reader chose, for the address of the result page.
std::string languageKey(const PageContext& context)
{
    const std::string& language = context.settings.linkLanguage();
    return language.empty() ? std::string() : "&lang=" + urlEncode(language);
}

// Keeps the record and sends the browser to its result page. When the
// record cannot be kept (the error log says why) or is too long for a
// link, the result page is the answer itself.
void answerWithResult(const PageContext& context, const ChangeRecord& record)
{
    if (const std::optional<std::string> token = resultToken(context, record)) {
        // Relative unless the configuration names the web server: the
        // request's Host header and SERVER_NAME never choose the target.
        const std::string server =
            context.settings.getWebServerNamed() ? ServerUrl(context.settings).build() : std::string();
        sendRedirect(context.out, server + programPath(context.settings) + "?changeresult=" + *token +
                                      languageKey(context) + "&quorlexdomain=" + urlEncode(context.domain));
        return;
    }
    changeResultPage(context, record);
}

// A password attribute's new value is not kept for the result page.
bool isSecret(const std::string& attribute)
{
    std::string lower;
    for (char c : attribute) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("password") != std::string::npos;
}

// A value the form showed and the user removed is gone, or one the user
// added is there already: someone changed the entry since the form was
// opened, and the directory made none of the change.
bool isConflict(int result) { return result == LDAP_NO_SUCH_ATTRIBUTE || result == LDAP_TYPE_OR_VALUE_EXISTS; }

Refusal changedMeanwhile()
{
    return {Status::Conflict, tr("The entry has changed"),
            tr("The entry changed since the form was opened, so nothing was changed. Please open the form again "
               "and make the change on what the entry holds now.")};
}

// What the result page shows of a field's change: the values added, one a
// line, or nothing for a field that only lost values.
std::string recordedValues(const entry_update::ValueChange& change)
{
    if (isSecret(change.field->attribute) && !change.added.empty()) {
        return tr("(changed)");
    }
    std::string text;
    for (const std::string& value : change.added) {
        text += (text.empty() ? "" : "\n") + value;
    }
    return text;
}

// The one answer to a user name that finds no entry or several and to a
// wrong password, so that the form does not tell which names exist.
Refusal wrongLogin()
{
    return {Status::Forbidden, tr("User name or password is wrong"),
            tr("The user name or the password is wrong; nothing was changed.")};
}

struct LoginLookup {
    std::optional<std::string> dn; // the one entry the name found
    bool unreachable = false;
};

// The typed user name, escaped into every "%s" of LoginFilter, searched
// with the domain's read identity below SearchBase.
LoginLookup lookUpLogin(const DomainSettings& s, const std::string& name)
{
    std::string filter = s.getLoginFilter();
    const std::string escaped = escapeFilterValue(name);
    for (std::size_t at = filter.find("%s"); at != std::string::npos; at = filter.find("%s", at + escaped.size())) {
        filter.replace(at, 2, escaped);
    }
    DirectorySession session(s, SessionAction::Search, s.getLdapServer());
    const bool named = s.getReadPassword();
    if (const std::optional<SessionFailure> failed = session.open(named ? s.getReadBindDn().c_str() : nullptr,
                                                                  named ? s.getReadBindPw().c_str() : nullptr)) {
        logSessionFailure(*failed);
        return {std::nullopt, true};
    }
    char noAttributes[] = "1.1";
    char* attributes[] = {noAttributes, nullptr};
    LDAPMessage* raw = nullptr;
    // Two answers are enough to know that the name is not one person's.
    const int result = ldap_search_ext_s(session.handle(), s.getSearchBase().c_str(), LDAP_SCOPE_SUBTREE,
                                         filter.c_str(), attributes, 0, nullptr, nullptr, nullptr, 2, &raw);
    const SearchResponse response(raw);
    if (result != LDAP_SUCCESS) {
        if (result != LDAP_SIZELIMIT_EXCEEDED) {
            directory::logLdapFailure(session.handle(), "ldap_search_ext_s (LoginFilter " + filter + ")");
        }
        return {std::nullopt, result != LDAP_SIZELIMIT_EXCEEDED};
    }
    LDAPMessage* first = ldap_first_entry(session.handle(), response.get());
    if (first == nullptr || ldap_next_entry(session.handle(), first) != nullptr) {
        return {};
    }
    char* dn = ldap_get_dn(session.handle(), first);
    LoginLookup found{std::string(dn ? dn : ""), false};
    ldap_memfree(dn);
    return found;
}

// What the common syntaxes of a directory's schema take, as the user is
// told when a value is refused (translated where they are shown).
struct Expectation {
    const char* syntax;
    const char* expects;
};

const Expectation kExpectations[] = {
    {"1.3.6.1.4.1.1466.115.121.1.11", i18n::untranslated("a two-letter country code such as SE")},
    {"1.3.6.1.4.1.1466.115.121.1.26",
     i18n::untranslated("plain ASCII text: letters without accents, digits and punctuation")},
    {"1.3.6.1.4.1.1466.115.121.1.50",
     i18n::untranslated("a telephone number of digits, spaces and the signs + - ( ), such as +46 31 123 45 67")},
    {"1.3.6.1.4.1.1466.115.121.1.41", i18n::untranslated("one or more lines of text, none of them empty")},
    {"1.3.6.1.4.1.1466.115.121.1.27", i18n::untranslated("a whole number such as 42")},
    {"1.3.6.1.4.1.1466.115.121.1.44",
     i18n::untranslated("letters A to Z without accents, digits, spaces and the signs ' ( ) + , - . / : ? only")},
    {"1.3.6.1.4.1.1466.115.121.1.15", i18n::untranslated("text that is not empty")},
};

// A value the directory refused by its syntax: the attribute, and what the
// user is told of it (markup).
struct RefusedValue {
    std::string attribute;
    std::string message;
};

// The server's message names the attribute; without it, the one attribute
// the change touched.
RefusedValue refusedValue(const DomainSettings& s, LDAP* handle, const std::vector<std::string>& touched)
{
    RefusedValue refused{directory::attributeOfInvalidValue(handle), std::string()};
    if (refused.attribute.empty() && touched.size() == 1) {
        refused.attribute = touched.front();
    }
    if (refused.attribute.empty()) {
        return refused;
    }
    const std::string syntax = directory::attributeSyntax(handle, refused.attribute);
    const std::string label = fieldLabel(s, refused.attribute);
    refused.message = fill(tr("{1}: the directory does not take this value."), {label});
    for (const Expectation& expectation : kExpectations) {
        if (syntax == expectation.syntax) {
            refused.message = fill(tr("{1}: the directory expects {2}."), {label, tr(expectation.expects)});
        }
    }
    return refused;
}

// The page of a value refused by its syntax, with the form again and the
// message beside the field; the general refusal when no field is known.
void refuseValue(const PageContext& context, const char* title, const RefusedValue& refused,
                 const std::string& noteKey, const FormAgain& again, const char* notAllowed)
{
    if (refused.message.empty()) {
        refuse(context, title, refusalOf(LDAP_INVALID_SYNTAX, notAllowed), again({}));
        return;
    }
    refuse(context, title,
           {Status::BadRequest, tr("A value was not accepted"),
            fill(tr("{1} Nothing was changed."), {refused.message})},
           again({noteKey, refused.message}));
}

// The form key of the add form's input of the attribute (empty: none).
std::string formKeyOf(const DomainSettings& s, const std::string& attribute)
{
    for (int i = 0; i < s.getAddAttributeCount(); ++i) {
        if (strcasecmp(s.getAddAttributeName(i).c_str(), attribute.c_str()) == 0) {
            return s.addAttribute(i).formKey;
        }
    }
    return std::string();
}

bool signsInByName(const DomainSettings& s) { return !s.getLoginFilter().empty() && s.getUpdateDnInput(); }

// A change only for a POST from a page of this site; false after the page
// that says why. A link or a form of another site must not change the
// directory with the identity the browser offers.
bool changeAccepted(const PageContext& context)
{
    const Page& request = context.request;
    if (strcasecmp(request.method().c_str(), "POST") != 0) {
        Document page = newPage(context, tr("Change"));
        page.allow("POST");
        problem(page, Status::MethodNotAllowed, tr("Changes are sent by a form"),
                tr("A change is made only from the form of this site (a POST request); nothing was changed."));
        page << wayBack(context.settings);
        page.send(context.out);
        return false;
    }
    if (fromAnotherSite(request)) {
        Document page = newPage(context, tr("Change"));
        problem(page, Status::Forbidden, tr("Changes come from this site only"),
                tr("This change was sent from a page of another site; nothing was changed."));
        page << wayBack(context.settings);
        page.send(context.out);
        return false;
    }
    return true;
}

} // namespace

void updateAnswer(const PageContext& context, const std::string& entryDn)
{
    if (!changeAccepted(context)) {
        return;
    }
    const Page& request = context.request;
    const DomainSettings& s = context.settings;
    const char* const title = tr("Update");
    const char* const notAllowed = tr("This identity may not change this entry ({1}); nothing was changed.");
    const std::string key = context.value("ldapcn").value_or(std::string());
    const FormAgain again = [&](const FieldNote& note) {
        return key.empty() ? std::string()
                           : typedModifyForm(context, entryDn, key, note) +
                                 linkTo(context, "info", key, tr("Back to the entry"));
    };
    ChangeAudit audit(request, "update", entryDn);
    if (!s.getUpdateModify()) {
        audit.stopped("changes are switched off");
        refuse(context, title,
               {Status::Forbidden, tr("Changes are switched off"),
                tr("This directory does not offer changes to its entries.")},
               std::string());
        return;
    }
    const bool byName = signsInByName(s);
    const std::optional<std::string> typedName = context.value("updatebinddn");
    if (byName && (!typedName || typedName->empty())) {
        audit.stopped("no user name given");
        refuseRequest(context, title, tr("User name required"), tr("A user name is required to change an entry."),
                      again({"updatebinddn", tr("Please type your user name.")}));
        return;
    }
    const std::optional<std::string> password = entry_update::bindPassword(request);
    std::optional<std::string> dn = byName ? std::nullopt : entry_update::bindDn(request);
    if (!byName && !dn) {
        audit.stopped("no user name given");
        refuseRequest(context, title, tr("Admin Id required"), tr("An Admin Id is required to change an entry."),
                      again({"updatebinddn", tr("Please type the Admin Id.")}));
        return;
    }
    if (!password) {
        audit.stopped("no password given");
        refuseRequest(context, title, tr("Password required"), tr("A password is required to change an entry."),
                      again({kPasswordNote, tr("Please type the password.")}));
        return;
    }
    // A photo that is not taken stops the change before the directory is asked.
    const entry_update::PhotoChange photo =
        s.getPhotoAttribute().empty() ? entry_update::PhotoChange{} : entry_update::photoChange(request);
    if (!photo.refusal.empty()) {
        audit.stopped("the photo is not taken");
        const std::string message = markup::text(photo.refusal);
        refuse(context, title,
               {Status::BadRequest, tr("The photo was not accepted"), fill(tr("{1} Nothing was changed."), {message})},
               again({entry_update::kPhotoFileKey, message}));
        return;
    }
    if (byName) {
        const LoginLookup login = lookUpLogin(s, *typedName);
        if (login.unreachable) {
            audit.stopped("the user name could not be looked up");
            Document page = newPage(context, title);
            directoryProblem(context, page, Outcome::Unreachable, LDAP_SERVER_DOWN);
            page.send(context.out);
            return;
        }
        if (!login.dn) {
            audit.stopped("the user name finds no single entry");
            refuse(context, title, wrongLogin(),
                   again({kPasswordNote, tr("Not accepted: please check what you typed.")}));
            return;
        }
        dn = login.dn;
    }
    DirectorySession session(request.settings, SessionAction::Update, s.getLdapServer());
    const Refusal loginRefused = wrongLogin();
    if (!openSession(context, session, title, dn->c_str(), *password, again, notAllowed, audit,
                     byName ? &loginRefused : nullptr)) {
        return;
    }
    const std::vector<entry_update::ValueChange> changes = entry_update::valueChanges(request);
    const bool anyChange = !changes.empty() || photo.changes();
    const bool trigger = s.getUpdateModifyTrigger() && anyChange;
    // Locked after the entry is read again, until this function returns.
    TriggerDataFile data;
    if (trigger && !entry_update::startTriggerData(request, data)) {
        audit.stopped("the trigger data file cannot be written");
        refuse(context, title,
               {Status::InternalError, tr("The update cannot be recorded"),
                tr("The update script's data file cannot be written, so nothing was changed. The error log of the "
                   "web server says why.")},
               again({}));
        return;
    }
    ChangeRecord record;
    record.domain = context.domain;
    record.kind = ChangeKind::Updated;
    record.dn = entryDn;
    record.key = key;
    if (!anyChange) {
        audit.stopped("nothing to change");
        // Nothing to send, and nothing for the update script to hear of.
        answerWithResult(context, record);
        return;
    }
    ModificationList modifications;
    entry_update::buildValueModifications(changes, modifications);
    entry_update::appendPhotoModification(s, photo, modifications);
    std::vector<std::string> names;
    for (const entry_update::ValueChange& change : changes) {
        names.push_back(change.field->attribute);
    }
    if (photo.changes()) {
        names.push_back(s.getPhotoAttribute());
    }
    audit.attributes(names);
    const int result = session.change([&](LDAP* handle, int* messageId) {
        return ldap_modify_ext(handle, entryDn.c_str(), modifications.get(), nullptr, nullptr, messageId);
    });
    audit.result(result);
    if (result != LDAP_SUCCESS) {
        directory::logLdapFailure(session.handle(), "ldap_modify_s");
        if (isConflict(result)) {
            refuse(context, title, changedMeanwhile(),
                   linkTo(context, "createupdateform", record.key, tr("Open the form again")));
        } else if (result == LDAP_INVALID_SYNTAX) {
            const RefusedValue refused = refusedValue(s, session.handle(), names);
            refuseValue(context, title, refused, refused.attribute, again, notAllowed);
        } else {
            refuse(context, title, refusalOf(result, notAllowed), again({}));
        }
        return;
    }
    for (const entry_update::ValueChange& change : changes) {
        record.fields.emplace_back(change.field->label, recordedValues(change));
    }
    if (photo.changes()) {
        // The picture itself is not kept for the result page.
        record.fields.emplace_back(tr("Photo"),
                                   photo.kind == entry_update::PhotoChange::Kind::Replace ? tr("(changed)") : "");
    }
    if (trigger) {
        const bool reread = entry_update::writeDataLines(request, session.handle(), entryDn, data);
        session.close();
        bool written = false;
        record.trigger = reread && entry_update::lockTriggerData(request, data, written) &&
                                 entry_update::runTriggerScript(request, written)
                             ? TriggerRun::Ran
                             : TriggerRun::Failed;
    }
    answerWithResult(context, record);
}

void additionAnswer(const PageContext& context)
{
    if (!changeAccepted(context)) {
        return;
    }
    Page& request = context.request;
    const char* const title = tr("Addition");
    const char* const notAllowed = tr("This identity may not add entries ({1}); nothing was changed.");
    const DomainSettings& s = request.settings;
    ChangeAudit audit(request, "addition", std::string());
    audit.identity(s.getBindDn());
    const FormAgain again = [&](const FieldNote& note) { return typedAddForm(context, note); };
    const std::optional<std::string> password = context.value("addpassword");
    if (!password || password->empty()) {
        audit.stopped("no password given");
        refuseRequest(context, title, tr("Password required"), tr("A password is required to add an entry."),
                      again({kPasswordNote, tr("Please type the administrator's password.")}));
        return;
    }
    DirectorySession session(s, SessionAction::Addition, s.getLdapServer());
    if (!openSession(context, session, title, s.getBindDnC(), *password, again, notAllowed, audit)) {
        return;
    }
    entry_addition::fillAddValues(request);
    const int missing = s.firstMissingMandatory();
    if (missing >= 0) {
        audit.stopped("a mandatory value is missing");
        const std::string label = fieldLabel(s, s.getAddAttributeName(missing));
        refuseRequest(context, title, tr("Missing data"),
                      fill(tr("A value for {1} is required; nothing was added."), {label}),
                      again({s.addAttribute(missing).formKey, fill(tr("A value for {1} is required."), {label})}));
        return;
    }
    const std::string cn = entry_addition::composeCn(request);
    const std::string dn = entry_addition::composeDn(request, cn);
    ModificationList additions;
    entry_addition::buildAdditions(request, cn, additions);
    audit.entry(dn);
    audit.attributes(entry_addition::addedAttributes(request, cn));
    const int result = session.change([&](LDAP* handle, int* messageId) {
        return ldap_add_ext(handle, dn.c_str(), additions.get(), nullptr, nullptr, messageId);
    });
    audit.result(result);
    if (result != LDAP_SUCCESS) {
        directory::logLdapFailure(session.handle(), "ldap_add_s");
        if (result == LDAP_INVALID_SYNTAX) {
            const RefusedValue refused = refusedValue(s, session.handle(), {});
            refuseValue(context, title, refused, formKeyOf(s, refused.attribute), again, notAllowed);
            return;
        }
        Refusal refusal = refusalOf(result, notAllowed);
        if (result == LDAP_ALREADY_EXISTS) {
            refusal = {Status::BadRequest, tr("The entry exists already"),
                       fill(tr("The directory holds an entry named {1} ({2}) already; nothing was added."),
                            {quoted(s, nameOfDn(dn)), isolated(s, markup::text(dn))})};
        }
        refuse(context, title, refusal, again({}));
        return;
    }
    ChangeRecord record;
    record.domain = context.domain;
    record.kind = ChangeKind::Added;
    record.dn = dn;
    record.key = request.settings.hasDefineAddCn() ? cn : request.settings.addValueOf("cn");
    for (int i = 0; i < request.settings.getAddAttributeCount(); ++i) {
        const AddAttribute& added = request.settings.addAttribute(i);
        if (entry_addition::isAdded(added)) {
            record.fields.emplace_back(added.attribute, added.value);
        }
    }
    answerWithResult(context, record);
}

void deletionAnswer(const PageContext& context, const std::string& dn)
{
    if (!changeAccepted(context)) {
        return;
    }
    const Page& request = context.request;
    const char* const title = tr("Deletion");
    const char* const notAllowed = tr("This identity may not delete entries ({1}); nothing was changed.");
    const std::string again = linkTo(context, "createdeleteform", dn, tr("Back to the confirmation"));
    ChangeAudit audit(request, "deletion", dn);
    audit.identity(request.settings.getBindDn());
    if (!request.settings.getDeleteEntry()) {
        audit.stopped("deletion is switched off");
        refuse(context, title,
               {Status::Forbidden, tr("Deletion is switched off"), tr("This directory does not offer deletions.")},
               std::string());
        return;
    }
    const std::optional<std::string> password = context.value("deletepassword");
    if (!password || password->empty()) {
        audit.stopped("no password given");
        refuseRequest(context, title, tr("Password required"), tr("A password is required to delete an entry."),
                      again);
        return;
    }
    DirectorySession session(request.settings, SessionAction::Deletion, request.settings.getLdapServer());
    if (!openSession(context, session, title, request.settings.getBindDnC(), *password,
                     [&](const FieldNote&) { return again; }, notAllowed, audit)) {
        return;
    }
    const int result = session.change([&](LDAP* handle, int* messageId) {
        return ldap_delete_ext(handle, dn.c_str(), nullptr, nullptr, messageId);
    });
    audit.result(result);
    if (result != LDAP_SUCCESS) {
        directory::logLdapFailure(session.handle(), "ldap_delete_s");
        refuse(context, title,
               refusalOf(result, tr("This identity may not delete this entry ({1}); nothing was changed.")), again);
        return;
    }
    ChangeRecord record;
    record.domain = context.domain;
    record.kind = ChangeKind::Deleted;
    record.dn = dn;
    answerWithResult(context, record);
}

} // namespace html5
