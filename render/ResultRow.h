// The result rows of one search result page. What every row shares (the
// page type's cell tags, the program's link prefixes with the script
// address and the domain, the records of each field) is built once per
// page; each row is then put together in one string and handed to the
// response in one piece.
#pragma once

#include <string>
#include <vector>

#include "render/AttributeLinks.h"

class Page;
struct CollectedEntry;

class ResultRows {
public:
    explicit ResultRows(const Page& request);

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

    void writeNameCell(const CollectedEntry& entry);
    void writeFieldCells(const CollectedEntry& entry);
    void writeActionLinks(const CollectedEntry& entry);
    void writeMapCell(const CollectedEntry& entry);
    void writeLink(const std::string& prefix, const std::string& codedValue, const char* text);

    const Page& request;
    const Layout& layout;
    std::vector<Field> fields;
    std::string directoryLink; // "<a href=\"ldap://server/"
    std::string infoLink;      // "<a href=\"script" and the key of each link
    std::string updateLink;
    std::string deleteLink;
    std::string vcardLink;
    std::string domainEnd;     // "&quorlexdomain=domain\">"
    std::string key;           // the entry's key, URL-encoded
    std::string row;           // the row being written; its capacity stays
};
