#include "text/ErrorLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/RandomHex.h"

namespace errorlog {

namespace {

RequestContext context;
bool inRequest = false;

// The readable name of each action key.
const std::pair<const char*, const char*> kActionNames[] = {
    {"searchfor", "search"},       {"vcard", "vcard"},           {"createupdateform", "modifyform"},
    {"info", "info"},              {"entrydn", "update"},        {"adddn", "add"},
    {"createdeleteform", "deleteform"}, {"delentry", "delete"}, {"changeresult", "result"},
    {"health", "health"},
};

std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

// A value of the prefix stays one word: a blank or control character in a
// domain name cannot make it look like another field.
std::string oneWord(const std::string& text)
{
    std::string word;
    for (unsigned char c : orDash(text)) {
        word += c <= ' ' || c == 0x7f ? '_' : static_cast<char>(c);
    }
    return word;
}

std::string prefix()
{
    return "quorlex[" + std::to_string(::getpid()) + "] req=" + oneWord(context.id) +
           " domain=" + oneWord(context.domain) + " action=" + oneWord(context.action) + ": ";
}

// The message on one line: continuation lines (an LDAP report's matched DN,
// additional information) follow after "; ", and the program's own
// "quorlex: " gives way to the prefix.
std::string oneLine(const std::string& message)
{
    std::string text = message.compare(0, 9, "quorlex: ") == 0 ? message.substr(9) : message;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string part = text.substr(start, end - start);
        part.erase(0, part.find_first_not_of('\t') == std::string::npos ? part.size() : part.find_first_not_of('\t'));
        if (!part.empty()) {
            line += (line.empty() ? "" : "; ") + part;
        }
        start = end + 1;
    }
    return line;
}

void writeWhole(const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // a log that takes nothing more is no reason to fail the request
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string newRequestId()
{
    // A request without random bytes is still logged, under a name that
    // says so.
    return randomHex(8).value_or("0000000000000000");
}

void beginRequest(const std::string& id)
{
    context = RequestContext{id, std::string(), std::string(), false};
    inRequest = true;
}

void endRequest()
{
    context = RequestContext{};
    inRequest = false;
}

void setDomain(const std::string& domain, bool shown)
{
    context.domain = domain;
    context.shown = shown;
}

void setAction(const std::string& key)
{
    for (const auto& [name, action] : kActionNames) {
        if (key == name) {
            context.action = action;
            return;
        }
    }
    context.action = key;
}

void write(const std::string& message)
{
    // A report that ends its last line (the library's diagnostic) is the
    // same message as one that does not.
    const std::string text =
        !message.empty() && message.back() == '\n' ? message.substr(0, message.size() - 1) : message;
    if (text.empty()) {
        return;
    }
    writeWhole(inRequest && context.shown ? prefix() + oneLine(text) + "\n" : text + "\n");
}

void writeSystemFailure(const std::string& what, int error) { write(what + ": " + std::strerror(error)); }

} // namespace errorlog
