// The vCard download of an entry: its own HTTP headers, then one vCard per
// entry whose cn equals the requested key. vCard bodies carry the values as
// stored, without markup escaping.

#include <strings.h>

#include <iostream>

#include "cgi/Actions.h"
#include "cgi/Globals.h"
#include "render/OutputPasses.h"
#include "directory/LdapEscape.h"

using std::cout;
using std::endl;

namespace {

bool isAddressProperty(const std::string& property) { return strncasecmp(property.c_str(), "ADR", 3) == 0; }

// A "+" property continues the line before it with the next component; any
// other property starts a line of its own. An address property puts its
// value into the street component.
void writeProperty(const std::string& property, const std::string& value, bool& lineStarted)
{
    if (property[0] == '+') {
        cout << ';' << value;
        lineStarted = true;
        return;
    }
    if (lineStarted) {
        cout << endl;
    }
    cout << property << ':';
    if (isAddressProperty(property)) {
        cout << ";;";
    }
    cout << value;
    lineStarted = true;
}

} // namespace

void writeVcard(const CollectedEntry& entry)
{
    cout << "begin:vcard" << endl;
    cout << "org:" << settings.getVcardOrgName() << endl;
    bool lineStarted = false;
    for (int j = 0; j < settings.getFieldCount(); ++j) {
        const std::string& property = settings.field(j).vcardProperty;
        const std::string& value = entry.at(j).value;
        if (!property.empty() && !value.empty()) {
            writeProperty(property, value, lineStarted);
        }
    }
    cout << endl << "end:vcard" << endl;
}

int Actions::sendVcard(const cgicc::FormEntry& vcard)
{
    cout << "Content-type: text/x-vcard; charset=" << settings.getVcardCharset() << "; filename=\"vcard.vcf\""
         << endl;
    cout << "Content-Transfer-Encoding: 7bit" << endl;
    cout << endl;
    listEntries(settings.getLdapServer(), RenderMode::Vcard, keyFilter(vcard.getValue()));
    return 0;
}
