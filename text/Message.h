// A message for the reader (a configuration error, a request that cannot be
// read): plain text with the few marks that each page type shows its own
// way, so that no writer has to take markup apart again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Message {
public:
    // Text: the program's own words, which hold no markup and are written
    // as they are (quotes and all); a value: what the request, the
    // configuration or the system said, escaped wherever markup holds it.
    enum class Mark { Text, Value, Code, Break };
    struct Part {
        Mark mark;
        std::string text; // plain text; empty for a break
    };

    Message() = default;
    explicit Message(std::string_view text) { add(text); }

    Message& add(std::string_view text) { return part(Mark::Text, text); }
    Message& value(std::string_view text) { return part(Mark::Value, text); }
    // A value the reader may type: a path, a file name.
    Message& code(std::string_view text) { return part(Mark::Code, text); }
    Message& lineBreak() { return part(Mark::Break, {}); }

    bool empty() const { return parts_.empty(); }
    const std::vector<Part>& parts() const { return parts_; }

    // For the error log and the plain text answers: the parts' text, a
    // break as a new line.
    std::string plain() const;

private:
    Message& part(Mark mark, std::string_view text)
    {
        parts_.push_back({mark, std::string(text)});
        return *this;
    }

    std::vector<Part> parts_;
};
