// The result rows of one search result page. What every row shares (the
// page type's cell tags, the program's link prefixes with the script
// address and the domain, the records of each field) is built once per
// page; each row is then appended straight to the response's buffer, with
// no string of its own for any link or value.
#pragma once

#include <string>
#include <vector>

#include "render/AttributeLinks.h"

class Page;
struct CollectedEntry;

class ResultRows {
public:
    explicit ResultRows(const Page& request);
    // One writer serves the whole page: a copy per entry would rebuild
    // every shared piece and every buffer.
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    // The row of one entry: the name heading (inside the directory link),
    // the cells of the result-list fields and the entry's action links,
    // laid out per page type.
    void write(const CollectedEntry& entry);

    // The tags of one page type's rows.
    struct Layout {
        const char* nameOpen;   // the row's start and the name heading's
        const char* nameClose;
        const char* cellOpen;   // a field's, Display's and VCard's cell
        const char* cellClose;
        const char* changeOpen; // Modify's and Delete's
        const char* changeClose;
        const char* mapOpen;
        const char* mapClose;
        const char* noMap;      // the map cell without a map link
        const char* valueSeparator;
        const char* vcardText;
        const char* rowEnd;
        bool changeLinks;       // Modify and Delete are offered
        bool skipsMissing;      // a field without a shown value gets no cell
        bool deck;              // links in XML: "&" as a reference
    };

private:
    struct Field {
        int position;
        ValueRecords records;
    };
    // An action link's cell: everything up to the entry's value (its key or
    // its DN, URL-encoded), then the value.
    struct ActionLink {
        std::string head;
        bool byDn;
    };
    // Links side by side: each link's head holds the end of the one before,
    // the closing the end of the last.
    struct LinkRun {
        std::vector<ActionLink> links;
        std::string closing;
    };

    void writeNameCell(const CollectedEntry& entry);
    void writeFieldCells(const CollectedEntry& entry);
    void writeActionLinks(const CollectedEntry& entry, const LinkRun& run);
    void writeMapCell(const CollectedEntry& entry);

    const Page& request;
    const Layout& layout;
    std::vector<Field> fields;
    bool linkedName;              // the name heading inside the directory link
    std::string nameHead;         // the row's start up to the DN of that link
    std::string nameTail;
    LinkRun linksBeforeMap;       // Display, Modify, Delete
    bool mapCell;
    std::string mapHead;          // the map cell up to its target's address values
    std::string mapTail;
    std::string noMapCell;
    LinkRun linksAfterMap;        // VCard, and the row's end
    std::string key;              // the entry's key, URL-encoded
    std::string dn;               // its DN, URL-encoded, when a link needs it
    std::string mapTarget;        // a deck's map target before its "&"s become references
    std::string& out;             // the response's buffer, which each row is appended to
};
