// The pages of the Html5 page type: what each action answers for a domain
// whose PageType is "Html5". Every page is a whole HTML5 document with the
// search box, written with the status that fits what happened.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

class DomainSettings;
class Page;

namespace html5 {

struct ChangeRecord;

// The request a page answers, with the parts the pages use most.
struct PageContext {
    explicit PageContext(Page& request);

    // The value of a key that occurs (names compared without regard to
    // case, the first entry counts), or nothing.
    std::optional<std::string> value(const std::string& key) const;

    Page& request;
    const DomainSettings& settings;
    const std::string& domain;
    std::ostream& out;
};

// A message beside one input of a form that comes back after a refusal:
// the key names the field (its attribute, or an AddAttribute's form key)
// or the password input; the message is markup.
struct FieldNote {
    std::string key;
    std::string message;
};
// The key of a note beside the form's password input.
inline constexpr const char* kPasswordNote = "password";

// The modify form of the entry again, with what the user typed.
std::string typedModifyForm(const PageContext& context, const std::string& entryDn, const std::string& key,
                            const FieldNote& note);
// The add form, built from the domain's AddAttribute lines, with what the
// user typed.
std::string typedAddForm(const PageContext& context, const FieldNote& note);

// The label of the domain's field of the attribute, else the attribute's
// name (markup).
std::string fieldLabel(const DomainSettings& settings, const std::string& attribute);
// An entry's name as headings and questions say it: the value of the
// first RDN of its DN (the DN itself when it does not parse).
std::string nameOfDn(const std::string& dn);

void searchPage(const PageContext& context, const std::string& searchText);
void informationPage(const PageContext& context, const std::string& key);
// Writes the vCard of the entry read, as every page type does, when the
// entry exists; otherwise the page that says why, with 404 or 502.
void vcardPage(const PageContext& context, const std::string& key);
void modifyFormPage(const PageContext& context, const std::string& key);
void deleteConfirmationPage(const PageContext& context, const std::string& dn);
void changeResultPage(const PageContext& context, const std::string& token);
// The result page of a change whose record could not be kept, as the
// change's own answer.
void changeResultPage(const PageContext& context, const ChangeRecord& record);
// A configuration that cannot be read to its end (the message as plain
// text): 500, as for any fault of the server's own.
void configurationErrorPage(const Page& request, const std::string& message);

// A request without a known action key: the domain's search page for the
// domain alone, else 400.
void noActionPage(const PageContext& context);

} // namespace html5
