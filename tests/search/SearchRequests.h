// Search requests against the test directory and readers for what their
// result pages show: the keys of the listed entries, the count and the
// filter the program wrote.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"

namespace quorlex::test {

// A GET of the search form: the domain, "selectoption" and "searchfor".
inline CgiResult search(const std::string& option, const std::string& text, const std::string& config)
{
    return get(form({{"quorlexdomain", Config::domain}, {"selectoption", option}, {"searchfor", text}}), config);
}

// Percent escapes and "+" of a query component decoded.
inline std::string decodeComponent(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The keys that the page's Display links carry, decoded, in page order.
inline std::vector<std::string> listedKeys(const std::string& page)
{
    std::vector<std::string> keys;
    const std::string marker = "quorlex.cgi?info=";
    for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at)) {
        at += marker.size();
        keys.push_back(decodeComponent(page.substr(at, page.find('&', at) - at)));
    }
    return keys;
}

// The text between two markers, or "(absent)".
inline std::string between(const std::string& page, const std::string& before, const std::string& after)
{
    const std::size_t start = page.find(before);
    if (start == std::string::npos) {
        return "(absent)";
    }
    const std::size_t from = start + before.size();
    const std::size_t end = page.find(after, from);
    return end == std::string::npos ? "(absent)" : page.substr(from, end - from);
}

// The filter after "Search filter: " as written (escaped for markup).
inline std::string writtenFilter(const std::string& page) { return between(page, "<small>Search filter: ", "</small>"); }

// The number after "Number of matches:".
inline std::string writtenCount(const std::string& page) { return between(page, "Number of matches:", "<br />"); }

inline std::vector<std::string> sortedIgnoringCase(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    return values;
}

} // namespace quorlex::test
