/*
 * Feeds text to outside parsers as child processes and turns their exit status and output into
 * values that a test can compare or assert. A vCard goes through a temporary file to a Python or
 * Node script, whose printed lines become a VcardReading. The expected side is built separately,
 * in the same line format, so both can be compared as plain strings. XML goes to xmllint on
 * standard input and comes back as a gtest assertion result.
 */
#include "Clients.h"

#include "Process.h"
#include "TemporaryFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef QUORLEX_CLIENTS_DIR
// This fallback is relative, so it resolves only when the test runs from the directory that holds
// tests/.
#define QUORLEX_CLIENTS_DIR "tests/clients"
#endif

namespace quorlex::test {
namespace {

std::vector<std::string> clientEnvironment() {
    const char* path = std::getenv("PATH");
    return {std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"), "LANG=C.UTF-8"};
}


std::string json(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // The loop variable is unsigned because a negative char would pass the test below 0x20 and
    // then index hex out of range.
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace

// The names double as npm package directories in readVcards, so changing one changes where the
// package is looked up.
const char* readerName(VcardReader reader) {
    switch (reader) {
    case VcardReader::vobject: return "vobject";
    case VcardReader::vcf: return "vcf";
    case VcardReader::vcard4: return "vcard4";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, VcardReader reader) { return os << readerName(reader); }

VcardReading readVcards(VcardReader reader, const std::string& text) {
    const std::string dir = QUORLEX_CLIENTS_DIR;
    VcardReading reading;
    const std::string package = readerName(reader);
    // Only the two npm readers are checked here; a missing package is reported through error, with
    // parsed left false.
    if (reader != VcardReader::vobject && !std::ifstream(dir + "/node_modules/" + package + "/package.json")) {
        reading.error = "the npm package " + package + " is missing in " + dir + ": run scripts/setup.sh";
        return reading;
    }
    const TemporaryFile file(text, "quorlex-client");
    ProcessCommand command;
    if (reader == VcardReader::vobject)
        command.argv = {"/usr/bin/python3", dir + "/read-vcard.py", file.path()};
    else
        command.argv = {"node", dir + (reader == VcardReader::vcf ? "/read-vcard.js" : "/read-vcard4.js"), file.path()};
    command.environment = clientEnvironment();
    const ProcessResult result = runProcess(command);
    reading.parsed = result.exitedWith(0);
    // Standard error is copied even after a successful run, so test parsed, not an empty error,
    // for success.
    reading.error = result.err;
    std::istringstream lines(result.out);
    // Output is kept whatever the exit status, so lines can be non-empty although parsed is false.
    for (std::string line; std::getline(lines, line);)
        reading.lines.push_back(line);
    return reading;
}

// For example, "N" with {"Roe", "Jane"} gives N, a tab and ["Roe","Jane"], with no blank after the
// comma. An empty list gives [].
std::string property(const std::string& nameAndParameters, std::initializer_list<std::string> components) {
    std::string line = nameAndParameters + "\t[";
    bool first = true;
    for (const std::string& component : components) {
        line += (first ? "" : ",") + json(component);
        first = false;
    }
    return line + "]";
}

::testing::AssertionResult wellFormedXml(const std::string& text) {
    ProcessCommand command;
    command.argv = {"xmllint", "--noout", "--nonet", "-"};
    command.environment = clientEnvironment();
    command.input = text;
    const ProcessResult result = runProcess(command);
    // xmllint can print warnings and still exit with 0, so standard error must be empty too.
    if (result.exitedWith(0) && result.err.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not well-formed XML (xmllint " << describeStatus(result) << "):\n"
                                         << result.err << "--- the text:\n"
                                         << text;
}

::testing::AssertionResult validWmlDeck(const std::string& text) {
    ProcessCommand command;
    command.argv = {"xmllint", "--noout", "--nonet", "--valid", "-"};
    command.environment = clientEnvironment();
    // The catalog maps the deck's document type to a local file, which --valid needs because
    // --nonet forbids fetching it.
    command.environment.push_back(std::string("XML_CATALOG_FILES=") + QUORLEX_CLIENTS_DIR + "/wml-catalog.xml");
    command.input = text;
    const ProcessResult result = runProcess(command);
    if (result.exitedWith(0) && result.err.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not a valid WML 1.3 deck (xmllint " << describeStatus(result) << "):\n"
                                         << result.err << "--- the deck:\n"
                                         << text;
}

} // namespace quorlex::test
