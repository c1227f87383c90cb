// The programs that clients read Quorlex output with, run on a response:
// vCard parsers (tests/clients) and an XML parser for WML decks.
//
//   EXPECT_EQ(expectedLines, readVcards(VcardReader::vobject, result.body()).lines);
//   EXPECT_TRUE(wellFormedXml(result.body()));
#ifndef QUORLEX_TESTS_SUPPORT_CLIENTS_H
#define QUORLEX_TESTS_SUPPORT_CLIENTS_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace quorlex::test {

enum class VcardReader {
    vobject, // python3-vobject, validating
    vcf,     // the npm package "vcf"
    vcard4,  // the npm package "vcard4", strict RFC 6350 (4.0 cards only)
};

const char* readerName(VcardReader reader);
std::ostream& operator<<(std::ostream& os, VcardReader reader);

struct VcardReading {
    bool parsed = false;
    std::string error; // the parser's message when it refused the text
    // What the parser understood, one property a line: "NAME;param=value"
    // (name upper-case, parameters lower-case and sorted, encoding and
    // charset left out), a tab, the components of the value as a JSON list
    // without trailing empty components; "END" after each card. Properties
    // come grouped by name, in the order in which each name first occurs.
    std::vector<std::string> lines;
};

VcardReading readVcards(VcardReader reader, const std::string& text);

// One line of a VcardReading: property("TEL;type=work", {"+1 555 0100"}).
std::string property(const std::string& nameAndParameters, std::initializer_list<std::string> components);

// xmllint --noout over the text: succeeds when it is well-formed XML, else
// carries xmllint's messages.
::testing::AssertionResult wellFormedXml(const std::string& text);

// xmllint --valid over a deck, its document type resolved to the content
// model of WML 1.3 in tests/clients/wml13.dtd (no network): succeeds when
// the deck is well-formed and valid WML 1.3, else carries the messages.
::testing::AssertionResult validWmlDeck(const std::string& text);

} // namespace quorlex::test

#endif
