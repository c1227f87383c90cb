/*
 * Prepares a Request in memory from fixed CGI variables and a configuration text. FixedInput
 * supplies the variables and the body to readForm, and the response's callback appends what is
 * written to a string that output hands over. The constructor reads the form before the settings,
 * and a non-empty message from either fails the test.
 */
#include "PreparedRequest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ConfigFile.h"

namespace quorlex::test {

FixedInput::FixedInput(std::map<std::string, std::string> variables, std::string body)
    : variables(std::move(variables)), body(std::move(body))
{
}

size_t FixedInput::read(char* data, size_t length)
{
    // Limits the copy to what is left: a body of 5 bytes read in fours gives 4, 1 and then 0.
    const size_t count = std::min(length, body.size() - offset);
    std::memcpy(data, body.data() + offset, count);
    offset += count;
    return count;
}

std::string FixedInput::getenv(const char* name)
{
    // An unknown name gives the same empty string as an empty variable.
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
}

PreparedRequest::PreparedRequest(const std::string& configuration, const std::string& query,
                                 const std::string& domain)
    : input({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}, {"SERVER_NAME", "localhost"},
             {"SERVER_PORT", "80"}, {"SCRIPT_NAME", "/cgi-bin/quorlex.cgi"}},
            ""),
      response([this](const char* data, std::size_t size) {
          written.append(data, size);
          return true;
      }),
      request_(std::make_unique<Request>(response))
{
    EXPECT_EQ(request_->readForm(input).plain(), "");
    // The object lives to the end of the constructor, so it still exists while readSettings runs.
    const ConfigFile file(configuration);
    EXPECT_EQ(request_->readSettings(domain).plain(), "");
}

std::string PreparedRequest::output()
{
    // The flush comes before the swap, which leaves written empty for the next call.
    response.flush();
    std::string text;
    text.swap(written);
    return text;
}

} // namespace quorlex::test
