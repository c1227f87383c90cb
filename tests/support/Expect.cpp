/*
 * Searches a text for fragments and, when a check fails, builds a GoogleTest result that shows the
 * place in the text. inOrder moves a start offset through the text from fragment to fragment,
 * while lacks looks for a single one. Both hand an offset to excerpt, which cuts a window around
 * it and marks the spot. Fragments and windows pass through visible, so that line ends and tabs
 * can be told apart in a message.
 */
#include "Expect.h"

#include <algorithm>

namespace quorlex::test {
namespace {

// A line feed becomes the two characters \n followed by a real line break, so a long excerpt still
// reads line by line.
std::string visible(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n')
            shown += "\\n\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else
            shown += c;
    }
    return shown;
}

std::string quoted(const std::string& fragment) { return "\"" + visible(fragment) + "\""; }

} // namespace

std::string excerpt(const std::string& text, std::size_t offset, std::size_t radius) {
    // substr throws when its start lies beyond the end, so the offset is clamped first.
    offset = std::min(offset, text.size());
    // The comparison keeps the unsigned subtraction from wrapping: offset 50 with radius 120 gives
    // 0.
    std::size_t begin = offset > radius ? offset - radius : 0;
    std::size_t end = std::min(text.size(), offset + radius);
    return std::string(begin > 0 ? "..." : "") + visible(text.substr(begin, offset - begin)) + "[HERE]" +
           visible(text.substr(offset, end - offset)) + (end < text.size() ? "..." : "");
}

::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& fragments) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const std::string& fragment = fragments[i];
        std::size_t at = text.find(fragment, from);
        if (at != std::string::npos) {
            // The search goes on behind the match, so fragments cannot overlap: "ab" and then "b"
            // fails on "ab", and a fragment listed twice must occur twice.
            from = at + fragment.size();
            continue;
        }
        auto failure = ::testing::AssertionFailure();
        failure << "fragment " << i + 1 << " of " << fragments.size() << ", " << quoted(fragment);
        // The second search starts at 0 to tell a missing fragment from a misplaced one; a hit
        // here must begin before from.
        std::size_t earlier = text.find(fragment);
        if (earlier == std::string::npos)
            failure << ", does not occur in the text at all.";
        else
            failure << ", occurs only before the end of "
                    << (i == 0 ? std::string("the start") : "fragment " + std::to_string(i) + ", " +
                                                                quoted(fragments[i - 1]))
                    << " (first at offset " << earlier << "), so it is out of order.\nAround offset "
                    << earlier << ":\n"
                    << excerpt(text, earlier);
        failure << "\nThe search stood at offset " << from << " of " << text.size() << ":\n"
                << excerpt(text, from);
        return failure;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult lacks(const std::string& text, const std::string& fragment) {
    std::size_t at = text.find(fragment);
    if (at == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << quoted(fragment) << " occurs " << occurrences(text, fragment)
                                         << " time(s), first at offset " << at << ":\n"
                                         << excerpt(text, at);
}

std::size_t occurrences(const std::string& text, const std::string& fragment) {
    // An empty fragment matches without moving the offset forward, so the loop below would not
    // end.
    if (fragment.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos;
         at = text.find(fragment, at + fragment.size()))
        ++count;
    return count;
}

} // namespace quorlex::test
