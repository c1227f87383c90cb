// Helpers shared by the tests of the directory changes: form bodies built
// from lists, a port where nothing listens, a guard that deletes what the
// program added, and the inputs of a form the program wrote.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CgiRun.h"
#include "Directory.h"

namespace quorlex::test {

using Fields = std::vector<std::pair<std::string, std::string>>;

// "k1=v1&k2=v2" for a list built at run time.
inline std::string formBody(const Fields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        body += (body.empty() ? "" : "&") + formEncode(name) + "=" + formEncode(value);
    }
    return body;
}

inline CgiResult postForm(const Fields& fields, const std::string& config) { return post(formBody(fields), config); }

// A port of 127.0.0.1 on which nothing listens (taken from the kernel and
// released again).
inline int closedPort()
{
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    close(socketFd);
    return ntohs(address.sin_port);
}

// Deletes an entry that the program under test may have added, when the
// test ends however it ends.
class RemoveAfter {
public:
    explicit RemoveAfter(std::string dn) : dn_(std::move(dn)) {}
    ~RemoveAfter()
    {
        if (Directory::fixture().exists(dn_)) {
            Directory::fixture().remove(dn_);
        }
    }
    RemoveAfter(const RemoveAfter&) = delete;
    RemoveAfter& operator=(const RemoveAfter&) = delete;

private:
    std::string dn_;
};

// The text of an attribute value as the browser reads it.
inline std::string unescapeMarkup(std::string text)
{
    const std::pair<const char*, const char*> references[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [reference, character] : references) {
        for (std::size_t at = text.find(reference); at != std::string::npos;
             at = text.find(reference, at + 1)) {
            text.replace(at, std::string(reference).size(), character);
        }
    }
    return text;
}

// The named inputs of the page's forms, in page order, with their values as
// a browser would submit them; password inputs come back empty.
inline Fields formInputs(const std::string& page)
{
    static const std::regex input("<input([^>]*)>", std::regex::icase);
    static const std::regex name("name=(\"([^\"]*)\"|([^ >\"]+))", std::regex::icase);
    static const std::regex value("value=\"([^\"]*)\"", std::regex::icase);
    Fields inputs;
    for (std::sregex_iterator i(page.begin(), page.end(), input), end; i != end; ++i) {
        const std::string attributes = (*i)[1];
        std::smatch found;
        if (!std::regex_search(attributes, found, name)) {
            continue;
        }
        const std::string inputName = found[2].matched ? found[2].str() : found[3].str();
        std::string inputValue;
        if (std::regex_search(attributes, found, value)) {
            inputValue = unescapeMarkup(found[1]);
        }
        inputs.emplace_back(inputName, inputValue);
    }
    return inputs;
}

} // namespace quorlex::test
