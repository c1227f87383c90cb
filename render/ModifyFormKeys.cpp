/*
 * Converts field values on their way into a form input and back. editableText gives the text that
 * an input shows and directoryValue the value to store, both treating "$" and line breaks as
 * counterparts for postal addresses. encodeShown and decodeShown are an inverse pair that carries
 * a shown value unchanged through a form. Nothing here keeps state between calls.
 */
#include "render/ModifyFormKeys.h"

#include <strings.h>

#include "text/PlainText.h"

namespace form_values {

// The backslash is doubled as well as the breaks being escaped: otherwise a value that holds a
// backslash followed by "n" would decode to a line break.
std::string encodeShown(const std::string& value)
{
    std::string carried;
    for (const char c : value) {
        switch (c) {
        case '\\': carried += "\\\\"; break;
        case '\n': carried += "\\n"; break;
        case '\r': carried += "\\r"; break;
        default: carried += c;
        }
    }
    return carried;
}

std::string decodeShown(const std::string& carried)
{
    std::string value;
    for (std::size_t i = 0; i < carried.size(); ++i) {
        // A backslash in last place has nothing to escape and is kept, which also keeps the read
        // of the next character inside the string.
        if (carried[i] != '\\' || i + 1 == carried.size()) {
            value += carried[i];
            continue;
        }
        const char next = carried[++i];
        // A character other than "n" or "r" stands for itself, which is how a doubled backslash
        // becomes one again.
        value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return value;
}

bool isMultiLine(const std::string& value)
{
    if (value.find('\n') == std::string::npos) {
        return false;
    }
    // The breaks of a copy become a printable letter, so that the test judges only the other
    // characters. A CR counts as a break only directly before an LF, which the forward loop has
    // not overwritten yet: "a\r\nb" is tested as "axxb", while in "a\rb\nc" the CR stays and is
    // tested.
    std::string joined = value;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] == '\n' || (joined[i] == '\r' && i + 1 < joined.size() && joined[i + 1] == '\n')) {
            joined[i] = 'x';
        }
    }
    return isPrintableValue(joined.data(), joined.size()) == 0;
}

bool isPostalAttribute(const std::string& attribute)
{
    for (const char* name : {"postalAddress", "homePostalAddress", "registeredAddress"}) {
        if (strcasecmp(attribute.c_str(), name) == 0) {
            return true;
        }
    }
    return false;
}

std::string normalizedLines(const std::string& submitted)
{
    std::string text;
    for (std::size_t i = 0; i < submitted.size(); ++i) {
        if (submitted[i] == '\r') {
            text += '\n';
            // Skips the LF of a CR LF pair, so the pair gives one break: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < submitted.size() && submitted[i + 1] == '\n') {
                ++i;
            }
        } else {
            text += submitted[i];
        }
    }
    return text;
}

namespace {

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    // Text of blanks only has no first position, and substr would throw on npos.
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Splits at every separator and trims the blanks around each piece.
std::string rejoined(const std::string& text, char separator, const std::string& joint)
{
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Empty pieces are kept, so blank lines survive: "a $$ b" joined with "\n" gives "a\n\nb".
        result += trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return result;
        }
        result += joint;
        start = end + 1;
    }
}

} // namespace

std::string editableText(const std::string& attribute, const std::string& value)
{
    if (isPostalAttribute(attribute)) {
        return rejoined(value, '$', "\n");
    }
    return normalizedLines(value);
}

std::string directoryValue(const std::string& attribute, const std::string& submitted)
{
    // Line breaks become LF first because the split below looks for LF alone: "1 Main St\r\nTown"
    // is stored as "1 Main St$Town".
    const std::string text = normalizedLines(submitted);
    if (isPostalAttribute(attribute)) {
        return rejoined(text, '\n', "$");
    }
    return text;
}

} // namespace form_values
