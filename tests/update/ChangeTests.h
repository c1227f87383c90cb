// Helpers shared by the tests of the directory changes: form bodies built
// from lists, a port where nothing listens, a guard that deletes what the
// program added, the inputs of a form the program wrote, and a scratch
// directory for trigger data files and scripts.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Directory.h"
#include "Ports.h"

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

// The response's status code; 200 when it names none.
inline std::string statusOf(const CgiResult& result)
{
    const std::string headers = result.headers();
    const std::size_t at = headers.find("Status: ");
    return at == std::string::npos ? "200" : headers.substr(at + 8, 3);
}

// A port of 127.0.0.1 on which nothing listens.
inline int closedPort() { return freePort(); }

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

// The text as the program writes it into markup.
inline std::string escapeMarkup(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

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

// The value of one attribute inside a tag's text: name="value" or name=value.
inline std::optional<std::string> tagAttribute(const std::string& tag, const std::string& name)
{
    for (std::size_t at = tag.find(name + "="); at != std::string::npos; at = tag.find(name + "=", at + 1)) {
        if (at > 0 && tag[at - 1] != ' ') {
            continue;
        }
        std::size_t start = at + name.size() + 1;
        if (start < tag.size() && tag[start] == '"') {
            ++start;
            return tag.substr(start, tag.find('"', start) - start);
        }
        return tag.substr(start, tag.find_first_of(" >", start) - start);
    }
    return std::nullopt;
}

// The named inputs of the page's forms, in page order, with their values as
// a browser would submit them; password inputs come back empty.
inline Fields formInputs(const std::string& page)
{
    std::string lower = page;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    Fields inputs;
    for (std::size_t at = lower.find("<input "); at != std::string::npos; at = lower.find("<input ", at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        if (const std::optional<std::string> name = tagAttribute(tag, "name")) {
            inputs.emplace_back(*name, unescapeMarkup(tagAttribute(tag, "value").value_or("")));
        }
    }
    return inputs;
}

// What a WAP phone posts from a deck's card: the name and value of every
// postfield in deck order, each "$(variable)" replaced by what the user
// typed into that card input (typed, by input name; else the input's value
// attribute), "$$" read as "$" and character references as their
// characters, in inputs and postfields alike.
inline Fields cardPostfields(const std::string& deck, const Fields& typed = {})
{
    Fields variables;
    const auto wmlText = [&](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "$$") == 0) {
                out += '$';
                ++i;
            } else if (text.compare(i, 2, "$(") == 0) {
                const std::size_t close = text.find(')', i);
                const std::string name = text.substr(i + 2, close - i - 2);
                for (const auto& [variable, value] : variables) {
                    if (variable == name) {
                        out += value;
                    }
                }
                i = close;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    for (std::size_t at = deck.find("<input "); at != std::string::npos; at = deck.find("<input ", at + 1)) {
        const std::string tag = deck.substr(at, deck.find('>', at) - at);
        if (const std::optional<std::string> name = tagAttribute(tag, "name")) {
            std::string value = wmlText(unescapeMarkup(tagAttribute(tag, "value").value_or("")));
            for (const auto& [input, text] : typed) {
                if (input == *name) {
                    value = text;
                }
            }
            variables.emplace_back(*name, value);
        }
    }
    Fields fields;
    for (std::size_t at = deck.find("<postfield "); at != std::string::npos; at = deck.find("<postfield ", at + 1)) {
        const std::string tag = deck.substr(at, deck.find('>', at) - at);
        fields.emplace_back(tagAttribute(tag, "name").value_or(""),
                            wmlText(unescapeMarkup(tagAttribute(tag, "value").value_or(""))));
    }
    return fields;
}

// The input name of a card that follows the label ("Telephone: <input ...").
inline std::string cardInput(const std::string& deck, const std::string& label)
{
    const std::size_t at = deck.find(label + ": <input ");
    if (at == std::string::npos) {
        return std::string();
    }
    return tagAttribute(deck.substr(at, deck.find('>', at) - at), "name").value_or("");
}

// A fresh directory for one test's data file, script and script output,
// removed with its content at the end.
// The inputs and text areas of the page's forms in page order, as a browser
// submits them: a text area's line breaks as CR LF, a box only when it is
// checked, no file input (a file goes in a part of its own).
inline Fields formControls(const std::string& page)
{
    Fields controls;
    std::size_t at = 0;
    while ((at = page.find_first_of('<', at)) != std::string::npos) {
        const bool input = page.compare(at, 7, "<input ") == 0;
        const bool area = page.compare(at, 10, "<textarea ") == 0;
        const std::size_t close = page.find('>', at);
        const std::string tag = page.substr(at, close - at);
        const std::optional<std::string> name = tagAttribute(tag, "name");
        const std::string type = tagAttribute(tag, "type").value_or("text");
        const bool sent = type != "file" && (type != "checkbox" || tag.find(" checked") != std::string::npos);
        if (input && name && sent) {
            controls.emplace_back(*name, unescapeMarkup(tagAttribute(tag, "value").value_or("")));
        } else if (area && name) {
            std::string text = unescapeMarkup(page.substr(close + 1, page.find("</textarea>", close) - close - 1));
            std::string submitted;
            for (char c : text) {
                submitted += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            controls.emplace_back(*name, submitted);
        }
        at = close;
    }
    return controls;
}

// The value of the n-th control of that name (from 0).
inline std::string& control(Fields& fields, const std::string& name, std::size_t n)
{
    for (auto& [key, value] : fields) {
        if (key == name && n-- == 0) {
            return value;
        }
    }
    ADD_FAILURE() << "no control " << name;
    static std::string none;
    return none;
}

class WorkDir {
public:
    WorkDir()
    {
        char pattern[] = "/tmp/quorlex-trigger-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~WorkDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // A script that notes its arguments and copies its first one.
    std::string copyScript() const
    {
        const std::string script = file("trigger.sh");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << file("arguments")
                              << "'\ncp \"$1\" '" << file("copy") << "'\n";
        chmod(script.c_str(), 0755);
        return script;
    }

private:
    std::string path_;
};

inline std::string contents(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace quorlex::test
