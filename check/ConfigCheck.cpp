#include "check/ConfigCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/DirectiveTable.h"
#include "config/PageStyle.h"
#include "html5/ChangeRecords.h"
#include "directory/Ldap.h"
#include "search/SearchFilter.h"

namespace check {

using config::ConfigLine;

namespace {

// An indented comment arrives in two ways: without a colon through checkLineWithoutColon(), and
// with one, as in " # a: b", through checkUnknown().
const char* const indentedComment =
    "blanks before \"#\": quorlex.cgi takes only a line starting with \"#\" for a comment, and ignores this one "
    "as a line it does not know";

bool isIndentedComment(const std::string& text)
{
    // Position 0 is no match because a "#" there starts a real comment. "  # x" gives 2 and
    // matches; a text of blanks alone gives npos and does not.
    const std::size_t first = text.find_first_not_of(" \t");
    return first != 0 && first != std::string::npos && text[first] == '#';
}

// Cuts blanks and tabs from both ends: "  ab " has its first and last other characters at 2 and 3,
// so 3 - 2 + 1 = 2 characters are kept. A text of blanks alone has no such position and gives an
// empty string.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What each value of a "field" line means, for messages.
const char* const kFieldValueNames[] = {
    "attribute",   "leading wildcard", "trailing wildcard", "label",      "search option",   "result list",
    "information", "modifiable",       "input size",        "spare number", "vCard property", "trigger data",
};

std::string number(std::size_t n) { return std::to_string(n); }

std::string plural(std::size_t n, const char* word) { return number(n) + " " + word + (n == 1 ? "" : "s"); }

bool isDecimal(const std::string& text)
{
    // One leading sign is allowed: "-5" gives position 1, and the digits are tested from there.
    // "--5" gives 2 and a lone "-" gives npos, so both are tested from 0 and fail on the sign.
    std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    // Only the empty text ends here, since a start of 1 means that a character follows the sign.
    if (digits == text.size()) {
        return false;
    }
    return text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// How a message names value n of the line: the directive alone when it
// reads one value.
std::string valueName(const ConfigLine& line, const DirectiveTable::Directive& directive, std::size_t n)
{
    if (directive.maximum() == 1) {
        return quoted(line.key);
    }
    std::string name = "value " + number(n);
    // Values count from 1 and the array from 0, so value 11 of a field line is named by entry 10,
    // "vCard property". A number past the array is left without a name.
    if (line.key == "field" && n <= std::size(kFieldValueNames)) {
        name += std::string(" (") + kFieldValueNames[n - 1] + ")";
    }
    return name + " of " + quoted(line.key);
}

std::vector<std::string> split(std::string_view list)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The comparison includes the end so that an empty part after a final bar is kept. "A|B" gives
    // "A" with start moving to 2, then "B" with start moving to 4, past the size of 3. An empty
    // list gives one empty part.
    while (start <= list.size()) {
        const std::size_t bar = std::min(list.find('|', start), list.size());
        parts.emplace_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

std::vector<std::string> knownKeys()
{
    // run() handles these three keys itself, so they are added by hand; otherwise a misspelt START
    // would get no suggestion.
    std::vector<std::string> keys = {"program", "version", "START"};
    for (const DirectiveTable::Directive& directive : DirectiveTable::directives()) {
        keys.emplace_back(directive.name);
    }
    return keys;
}

// Counts the insertions, deletions and replacements that turn one name into the other, ignoring
// case. A single row is enough: before pass i it holds the distances from the first i - 1
// characters of a to every prefix of b. "Prot" and "port" are 2 apart, as swapped letters cost two
// replacements.
std::size_t distance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old value must be saved before it is overwritten, because the next column needs
            // it as its diagonal.
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // Here row[j] still belongs to the previous pass while row[j - 1] is already from this
            // one, so the three terms stand for dropping a character of a, adding one of b, and
            // replacing or keeping one.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string quoted(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // The characters are taken as unsigned so that UTF-8 bytes from 0x80 up are not negative,
    // which would put them below 0x20 and escape them. A carriage return, 0x0d, is shown as \x0d.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string nearestName(const std::string& name, const std::vector<std::string>& known)
{
    std::string best;
    std::size_t bestDistance = std::string::npos;
    for (const std::string& candidate : known) {
        const std::size_t d = distance(name, candidate);
        // The strict comparison keeps the earliest of several equally near names, so the order of
        // the known names decides a tie.
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Near enough: a slip of a key or two, or a third of a long name.
    const std::size_t allowed = std::max<std::size_t>(2, name.size() / 3);
    // Names of up to 8 characters allow a distance of 2, and one of 15 allows 5. With no known
    // names the distance is still npos, so the result is empty.
    return bestDistance <= allowed ? best : std::string();
}

// A check may concern a directive that the section never gives, because its setting has a value
// anyway; the finding then points at the section's START line.
std::size_t CheckedDomain::lineOf(const std::string& directive) const
{
    auto found = lines.find(directive);
    return found == lines.end() ? startLine : found->second;
}

// Without a domain every section is checked. Without a user, file access is tested with the rights
// of the running process.
ConfigCheck::ConfigCheck(std::string path, std::optional<std::string> domain, std::optional<WebServerUser> user)
    : path_(std::move(path)), only_(std::move(domain)), user_(std::move(user))
{
}

// Returns an empty string when access is granted and the reason when it is not, so callers test
// for emptiness and put the text into their message.
std::string ConfigCheck::deniedAccess(const std::string& path, int mode) const
{
    if (user_) {
        return user_->deniedAccess(path, mode);
    }
    return access(path.c_str(), mode) == 0 ? std::string() : std::strerror(errno);
}

// The program runs as the web server's user: a file that user cannot read
// makes every request fail, however well it reads to root.
void ConfigCheck::checkReadable()
{
    struct stat status {};
    // Nothing is added here if no other user is concerned or the file cannot be examined: run()
    // opens the file next and reports a failure itself.
    if (!user_ || user_->uid == geteuid() || stat(path_.c_str(), &status) != 0) {
        return;  // what opening the file says
    }
    const std::string denied = user_->deniedAccess(path_, R_OK);
    if (!denied.empty()) {
        findings_.error(0, "quorlex.cgi, run as " + user_->name + ", cannot read the file (" + denied +
                               "): every request fails");
    }
}

// A byte order mark is part of the first line to quorlex.cgi, which then
// reads a key it does not know; the rest of the line is checked as if the
// mark were not there, so that it is named once.
bool ConfigCheck::checkByteOrderMark(std::string& raw, ConfigLine& line)
{
    static const std::string mark = "\xef\xbb\xbf";
    // A line shorter than the mark compares unequal, so it passes without a separate length test.
    if (line.number != 1 || raw.compare(0, mark.size(), mark) != 0) {
        return true;
    }
    raw.erase(0, mark.size());
    // splitLine() is given only the text, so the line number is carried over the new split by
    // hand.
    const std::size_t number = line.number;
    line = config::splitLine(raw);
    line.number = number;
    // A marked START line is still treated as opening its section, so that the lines below it are
    // checked as well and not reported as standing before the first START.
    if (line.key == "START") {
        findings_.error(1, "the file starts with a byte order mark (U+FEFF), which quorlex.cgi reads as part of "
                           "the first key: this START line opens no section; save the file as UTF-8 without a "
                           "byte order mark");
        return true;
    }
    findings_.warning(1, "the file starts with a byte order mark (U+FEFF), which quorlex.cgi reads as part of "
                         "the first line: it ignores that line; save the file as UTF-8 without a byte order mark");
    // False makes run() go on to the next line, so neither the key nor the values of this one are
    // looked at.
    return false;
}

// Returns false only when the file cannot be read. True means that the checks ran to the end, not
// that they found nothing.
bool ConfigCheck::run()
{
    checkReadable();
    std::ifstream file(path_);
    if (!file) {
        findings_.error(0, std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }
    config::LineScanner scanner(file);
    std::string raw;
    ConfigLine line;
    bool inSection = false;
    bool sawStart = false;
    while (scanner.next(raw, line)) {
        // A carriage return is named once for the file; the lines are
        // checked without it.
        if (raw.back() == '\r') {
            // Only the first affected line is remembered; the rest are counted, and one error
            // after the loop covers them all.
            if (carriageReturns_++ == 0) {
                firstCarriageReturn_ = line.number;
            }
            const std::size_t number = line.number;
            raw.pop_back();
            // The split is repeated because the last value, or the key of a line without a colon,
            // would otherwise keep the carriage return and fail the comparisons below.
            line = config::splitLine(raw);
            line.number = number;
        }
        if (!checkByteOrderMark(raw, line)) {
            continue;
        }
        const std::string& control = config::controlValue(raw, line);
        if (line.key == "program") {
            if (control != config::kProgramName) {
                findings_.error(line.number, "program name " + quoted(control) + " is not \"" +
                                                 config::kProgramName + "\": quorlex.cgi refuses the file");
            }
        } else if (line.key == "version") {
            if (control != config::kFileVersion) {
                findings_.error(line.number, "file version " + quoted(control) + " is not \"" +
                                                 config::kFileVersion + "\": quorlex.cgi refuses the file");
            }
        } else if (line.key == "START") {
            inSection = true;
            sawStart = true;
            startSection(line, control);
        } else if (!inSection) {
            // When a single section was asked for, lines before the first START are passed over,
            // though program and version lines are still compared above.
            if (only_) {
                continue;
            }
            if (DirectiveTable::find(line.key) != nullptr) {
                findings_.warning(line.number, quoted(line.key) + " before the first START line has no effect");
            } else if (line.has(1)) {
                checkUnknown(line);
            } else {
                checkLineWithoutColon(raw, line);
            }
        } else if (current_ != nullptr) {
            // current_ is null inside a section that startSection() passed over, so its lines are
            // not checked.
            checkLine(raw, line);
        }
    }
    // A path that names a directory opens but cannot be read.
    if (file.bad()) {
        findings_.error(0, std::string("cannot be read: ") + std::strerror(EISDIR));
        return false;
    }
    // When one section was asked for, the message about the missing section further down covers
    // this case, and the file is not reported twice.
    if (!sawStart && !only_) {
        findings_.error(0, "no START line: the file defines no domain, and every request fails");
    }
    if (carriageReturns_ != 0) {
        // One affected line is reported as "(CRLF)", three as "(CRLF, 3 lines from here)".
        findings_.error(firstCarriageReturn_,
                        "the file has DOS line ends (CRLF" +
                            (carriageReturns_ > 1 ? ", " + plural(carriageReturns_, "line") + " from here" : std::string()) +
                            "): quorlex.cgi keeps the carriage return as part of each line's last value, and no "
                            "request names a domain so read; save the file with Unix line ends (LF)");
    }
    if (only_ && domains_.empty()) {
        findings_.error(0, "no section " + quoted(*only_) + " (START:" + *only_ + ")");
    }
    for (const CheckedDomain& domain : domains_) {
        checkDomain(domain);
    }
    checkFileMode();
    return true;
}

void ConfigCheck::startSection(const ConfigLine& line, const std::string& name)
{
    // Cleared first so that an early return below leaves no section current; otherwise the lines
    // of a skipped section would be applied to the one before it.
    current_ = nullptr;
    if (!line.has(1)) {
        findings_.warning(line.number, "START without \":\" opens a section named " + quoted(name));
    } else if (name.empty()) {
        findings_.error(line.number, "START without a domain name: no request can select this section");
    } else if (trimmed(name) != name) {
        findings_.error(line.number, "domain name " + quoted(name) + " has blanks around it: a request for " +
                                         quoted(trimmed(name)) + " finds no domain");
    }
    // The findings on the START line itself come before this test, so they are given for the other
    // sections too.
    if (only_ && name != *only_) {
        return;
    }
    // A repeated section continues the CheckedDomain of the first, so the later checks see the
    // merged settings. Its startLine stays that of the first START.
    for (CheckedDomain& domain : domains_) {
        if (domain.name == name) {
            findings_.warning(line.number, "duplicate section " + quoted(name) + " (first at line " +
                                             number(domain.startLine) +
                                             "): quorlex.cgi applies both, a later directive overriding");
            current_ = &domain;
            return;
        }
    }
    domains_.emplace_back();
    current_ = &domains_.back();
    current_->name = name;
    current_->startLine = line.number;
}

// Needs current_ to be set, which run() tests before the call. A line without a colon or with an
// unknown key changes no settings.
void ConfigCheck::checkLine(const std::string& raw, const ConfigLine& line)
{
    const DirectiveTable::Directive* directive = DirectiveTable::find(line.key);
    if (!line.has(1)) {
        checkLineWithoutColon(raw, line);
        return;
    }
    if (directive == nullptr) {
        checkUnknown(line);
        return;
    }
    record(*current_, line);
    checkValues(line, std::string(directive->name));
}

void ConfigCheck::checkLineWithoutColon(const std::string& raw, const ConfigLine& line)
{
    // Without a colon the whole line is tried as a directive name, which tells a forgotten value
    // from stray text.
    if (DirectiveTable::find(raw) != nullptr) {
        findings_.warning(line.number, quoted(raw) + " without \":\" and a value is ignored");
    } else if (isIndentedComment(raw)) {
        findings_.warning(line.number, indentedComment);
    } else {
        findings_.warning(line.number, "line without \":\" is ignored");
    }
}

void ConfigCheck::checkUnknown(const ConfigLine& line)
{
    if (isIndentedComment(line.key)) {
        findings_.warning(line.number, indentedComment);
        return;
    }
    std::string message = "unknown directive " + quoted(line.key) + ", ignored";
    // The suggestion compares only the key, the part before the first colon. It is empty when no
    // name is near, and the message then ends without a question.
    const std::string suggestion = nearestName(line.key, knownKeys());
    if (!suggestion.empty()) {
        message += "; did you mean " + quoted(suggestion) + "?";
    }
    findings_.warning(line.number, message);
}

void ConfigCheck::checkValues(const ConfigLine& original, const std::string& name)
{
    const DirectiveTable::Directive& directive = *DirectiveTable::find(name);
    ConfigLine line = original;
    if (!line.values.empty() && !line.values.back().empty() && line.values.back().back() == '\r') {
        line.values.back().pop_back();  // reported once for the file
    }
    const std::size_t count = line.values.size();
    const std::size_t required = directive.required();
    const std::size_t maximum = directive.maximum();
    // With equal limits the messages give one number, "needs 3 values"; otherwise they say "at
    // least" or "at most".
    const bool exact = required == maximum;
    if (count < required) {
        findings_.warning(line.number, quoted(line.key) + " needs " + (exact ? "" : "at least ") +
                                           plural(required, "value") + " but the line has " + number(count) +
                                           ": quorlex.cgi ignores it");
        // record() does not apply such a line either, so its values are not worth a finding.
        return;
    }
    if (count > maximum) {
        findings_.warning(line.number, quoted(line.key) + " takes " + (exact ? "" : "at most ") +
                                         plural(maximum, "value") + " but the line has " + number(count) +
                                         " (a value cannot hold \":\"); the rest is ignored");
    }
    // With too many values the loop stops at the maximum, so the surplus ones bring no findings of
    // their own.
    for (std::size_t n = 1; n <= count && n <= maximum; ++n) {
        const std::string& value = line.value(n);
        switch (directive.kind(n)) {
        case DirectiveTable::Kind::Flag:
            // The comparison is exact: "t" is reported as read as F, which is the opposite of what
            // it looks like.
            if (value != "T" && value != "F") {
                findings_.warning(line.number, valueName(line, directive, n) + " is " + quoted(value) +
                                                   ", read as F: a flag is T or F");
            }
            break;
        case DirectiveTable::Kind::Number:
            // The message shows what atoi() makes of the text: "12a" is read as 12, "abc" and an
            // empty value as 0.
            if (!isDecimal(value)) {
                findings_.warning(line.number, valueName(line, directive, n) + " is " + quoted(value) +
                                                   ", not a decimal number: read as " +
                                                   std::to_string(std::atoi(value.c_str())));
            }
            break;
        case DirectiveTable::Kind::Text:
            break;
        }
    }
    if (line.key == "field" && line.value(1).empty()) {
        findings_.warning(line.number, "value 1 (attribute) of \"field\" is empty: the field never shows a value");
    }
    if (!directive.choices.empty()) {
        const std::vector<std::string> choices = split(directive.choices);
        // The choice must match in case as well, while nearestName() ignores case. A value that is
        // wrong only in its capitals therefore has distance 0 and gets the right spelling as its
        // suggestion.
        if (std::find(choices.begin(), choices.end(), line.value(1)) == choices.end()) {
            std::string message = quoted(line.key) + " is " + quoted(line.value(1)) + ", none of ";
            for (std::size_t i = 0; i < choices.size(); ++i) {
                // Three choices are joined as "A, B or C": the last one gets " or ", the ones
                // between get a comma.
                message += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
            }
            const std::string suggestion = nearestName(line.value(1), choices);
            if (!suggestion.empty()) {
                message += "; did you mean " + quoted(suggestion) + "?";
            }
            findings_.error(line.number, message);
        }
    }
}

void ConfigCheck::record(CheckedDomain& domain, const ConfigLine& line)
{
    const DirectiveTable::Directive& directive = *DirectiveTable::find(line.key);
    // The number is stored before the values are counted, so lineOf() also finds a line that is
    // too short to be applied. A later line with the same key replaces it.
    domain.lines[line.key] = line.number;
    if (!line.has(directive.required())) {
        return;
    }
    DirectiveTable::apply(domain.settings, line);
    if (line.key == "field") {
        // The index in fields is the field's position, which checkFieldPositions() relies on, and
        // fieldLines must grow with it so that both have the same index. Lines that are too short
        // have returned above and take no position.
        domain.fields.push_back(line);
        domain.fieldLines.push_back(line.number);
    } else if (line.key == "DisplayMapURL") {
        domain.map = line;
    }
}

void ConfigCheck::checkDomain(const CheckedDomain& domain)
{
    const std::string section = "section " + quoted(domain.name);
    // The messages mention LdapUri only if the directive table has it, so that nobody is advised
    // to use a directive that would be reported as unknown.
    const bool uriKnown = DirectiveTable::find("LdapUri") != nullptr;
    if (!domain.has("LdapServer") && !(uriKnown && domain.has("LdapUri"))) {
        findings_.warning(domain.startLine, section +
                                                (uriKnown ? " has no LdapServer or LdapUri line" : " has no LdapServer line") +
                                                ": quorlex.cgi asks the directory server of this machine (127.0.0.1)");
    }
    if (!domain.has("SearchBase")) {
        // A missing line is reported at the section's START, an empty value at the SearchBase line
        // itself.
        findings_.error(domain.startLine, section + " has no SearchBase line");
    } else if (domain.settings.getSearchBase().empty()) {
        findings_.error(domain.lineOf("SearchBase"), "SearchBase is empty");
    }
    if (domain.fields.empty()) {
        findings_.error(domain.startLine, section + " has no field line: the entry's key, field position 0, is missing");
    }
    checkConnection(domain);
    checkNames(domain);
    checkFilter(domain);
    checkFieldPositions(domain);
    checkVcard(domain);
    checkMap(domain);
    checkChanges(domain);
    checkResultKey(domain);
}

void ConfigCheck::checkFieldPositions(const CheckedDomain& domain)
{
    // Positions start at 0, so the highest valid one is one less than this count.
    const int fields = static_cast<int>(domain.fields.size());
    const std::string present =
        fields == 0 ? "the section has no field" : "the fields run from 0 to " + std::to_string(fields - 1);
    const int names = domain.settings.getInfoDisplayNumberOfConcatenationAttributes();
    const std::string namesKey = "InfoDisplayNumberOfConcatenationAttributes";
    if (names < 0) {
        // Zero passes without a finding. With three fields, positions 0 to 2, a value of 2 is
        // accepted and 3 is reported, because the joined fields start at position 1 and end at the
        // value itself.
        findings_.error(domain.lineOf(namesKey), namesKey + " is negative");
    } else if (names > 0 && names >= fields) {
        findings_.error(domain.lineOf(namesKey), namesKey + " " + std::to_string(names) +
                                                     " joins the fields at positions 1 to " + std::to_string(names) +
                                                     ", but there is no field at position " + std::to_string(names) +
                                                     " (" + present + ")");
    }
    const int comma = domain.settings.getInfoDisplayCommaAfterAttributeNumber();
    const std::string commaKey = "InfoDisplayCommaAfterAttributeNumber";
    if (comma < 0) {
        // The same limits hold here: with three fields, 2 names the last one and 3 names none.
        findings_.error(domain.lineOf(commaKey), commaKey + " is negative");
    } else if (comma > 0 && comma >= fields) {
        findings_.error(domain.lineOf(commaKey), commaKey + " " + std::to_string(comma) +
                                                     " names field position " + std::to_string(comma) +
                                                     ", which does not exist (" + present + ")");
    }
}

void ConfigCheck::checkVcard(const CheckedDomain& domain)
{
    // Only the first field with a vCard property matters. If it has no "+", it starts a property
    // that later fields can continue, and the check ends; if it has one, there is nothing before
    // it to continue.
    for (std::size_t i = 0; i < domain.fields.size(); ++i) {
        const std::string& property = domain.fields[i].value(11);
        if (property.empty()) {
            continue;
        }
        if (property[0] != '+') {
            return;
        }
        findings_.error(domain.fieldLines[i], "field " + quoted(domain.fields[i].value(1)) +
                                                  " continues a vCard property with \"+\", but no field before it "
                                                  "starts one");
        return;
    }
}

void ConfigCheck::checkMap(const CheckedDomain& domain)
{
    if (!domain.map || !domain.settings.getDisplayMapURL()) {
        return;
    }
    const MapSettings& map = domain.settings.map();
    const std::size_t line = domain.map->number;
    // A postal code is enough alone, while a city counts only together with a state. A line that
    // names just a city is therefore reported, whatever its street and country.
    if (map.postalCodeAttribute.empty() && (map.cityAttribute.empty() || map.stateAttribute.empty())) {
        findings_.error(line, "DisplayMapURL names neither a postal code attribute nor both a city and a state "
                              "attribute: no entry gets a map link");
    }
    const std::pair<const char*, const std::string*> attributes[] = {
        {"country", &map.countryAttribute}, {"postal code", &map.postalCodeAttribute}, {"state", &map.stateAttribute},
        {"city", &map.cityAttribute},       {"street", &map.streetAttribute},
    };
    for (const auto& [role, attribute] : attributes) {
        if (attribute->empty()) {
            continue;
        }
        // A structured binding cannot be captured before C++20.
        const std::string& wanted = *attribute;
        const bool known = std::any_of(domain.fields.begin(), domain.fields.end(), [&wanted](const ConfigLine& field) {
            // Attribute names are compared without regard to case, as LDAP treats them.
            return strcasecmp(field.value(1).c_str(), wanted.c_str()) == 0;
        });
        if (!known) {
            findings_.warning(line, std::string("the map's ") + role + " attribute " + quoted(*attribute) +
                                        " is no field's attribute");
        }
    }
}

void ConfigCheck::checkChanges(const CheckedDomain& domain)
{
    const DomainSettings& s = domain.settings;
    // The trigger's script and data are looked at only when both modifying and the trigger are on.
    if (s.getUpdateModify() && s.getUpdateModifyTrigger()) {
        const std::string& script = s.getUpdateModifyTriggerScript();
        if (script.empty()) {
            findings_.error(domain.lineOf("UpdateModifyTrigger"),
                            "UpdateModifyTrigger is on but there is no UpdateModifyTriggerScript");
        } else {
            // The program ends at the first blank: "/opt/run.sh -v" gives "/opt/run.sh". Without a
            // blank find() returns npos and the whole text is taken.
            const std::string program = script.substr(0, script.find(' '));
            // Only an absolute path is tested, as another name depends on the directory or search
            // path in use. A script that starts with a blank gives an empty program, whose [0] is
            // the NUL character, so it is not tested either.
            const std::string denied = program[0] == '/' ? deniedAccess(program, X_OK) : std::string();
            if (!denied.empty()) {
                findings_.warning(domain.lineOf("UpdateModifyTriggerScript"),
                                  "trigger script " + quoted(program) + " is not executable" +
                                      (user_ ? " by " + user_->name : std::string()) + ": " + denied);
            }
        }
        if (s.getUpdateModifyTriggerData().empty()) {
            findings_.error(domain.lineOf("UpdateModifyTrigger"),
                            "UpdateModifyTrigger is on but there is no UpdateModifyTriggerData");
        }
    }
    if (s.getUpdateModify() && !s.getUpdatePassword()) {
        findings_.warning(domain.lineOf("UpdatePassword"),
                          "UpdatePassword:F: the modify form asks for no password and the update binds as BindDn, "
                          "so anyone who reaches the form can change entries");
    }
}

// The Html5 pages sign every change's result with this key and read it
// before each change: a file the web server's user cannot read, or one
// too short to be a key, stops every change before it is made.
void ConfigCheck::checkResultKey(const CheckedDomain& domain)
{
    const DomainSettings& s = domain.settings;
    const std::string& keyFile = s.getChangeResultKeyFile();
    if (keyFile.empty() || pageStyleOf(s.getPageType()) != PageStyle::Html5) {
        return;
    }
    const std::size_t line = domain.lineOf("ChangeResultKeyFile");
    const std::string named = "ChangeResultKeyFile " + quoted(keyFile);
    const std::string consequence = "; every change stops before it is made";
    const std::string denied = deniedAccess(keyFile, R_OK);
    struct stat status {};
    // The order matters: a directory can pass the read test, so the file type is tested
    // separately, and the size is used only once stat() has filled the status. A file of exactly
    // the minimum size is accepted.
    if (!denied.empty()) {
        findings_.error(line, named + " cannot be read" + (user_ ? " by " + user_->name : std::string()) + ": " +
                                  denied + consequence);
    } else if (stat(keyFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        findings_.error(line, named + " is no regular file" + consequence);
    } else if (static_cast<std::size_t>(status.st_size) < html5::kMinimumResultKeyBytes) {
        findings_.error(line, named + " holds " + std::to_string(status.st_size) + " bytes; it must hold at least " +
                                  std::to_string(html5::kMinimumResultKeyBytes) +
                                  " random bytes, the same on every host" + consequence);
    }
}

// What the client library would refuse before sending anything: the same
// calls quorlex.cgi makes, on a handle that never connects.
void ConfigCheck::checkConnection(const CheckedDomain& domain)
{
    const DomainSettings& s = domain.settings;
    // When LdapUri is set, LdapPort is not examined.
    if (!s.getLdapUri().empty()) {
        LDAP* handle = nullptr;
        const int result = ldap_initialize(&handle, s.getLdapUri().c_str());
        if (result != LDAP_SUCCESS) {
            findings_.error(domain.lineOf("LdapUri"),
                            "LdapUri " + quoted(s.getLdapUri()) +
                                " is no list of LDAP URIs (each ldap://, ldaps:// or ldapi:// with a host): " +
                                ldap_err2string(result) + "; quorlex.cgi cannot open a session");
        } else {
            // The handle was needed only for the verdict on the URI and has to be freed here.
            ldap_unbind_ext(handle, nullptr, nullptr);
        }
    } else {
        const int port = s.getLdapPort();
        // 0 stands for the default port, 389.
        if (port < 0 || port > 65535) {
            findings_.error(domain.lineOf("LdapPort"), "LdapPort " + std::to_string(port) +
                                                           " is outside the ports 1 to 65535: no server can be reached");
        }
    }
    // The certificate file is tested whether the server was named by URI or by host and port.
    const std::string& caFile = s.getLdapTLSCACertFile();
    if (!caFile.empty()) {
        const std::string denied = deniedAccess(caFile, R_OK);
        if (!denied.empty()) {
            findings_.error(domain.lineOf("LdapTLSCACertFile"),
                            "CA certificate file " + quoted(caFile) + " cannot be read" +
                                (user_ ? " by " + user_->name : std::string()) + ": " + denied +
                                "; quorlex.cgi cannot open a session");
        }
    }
}

// A name the directory cannot parse fails every operation that uses it.
void ConfigCheck::checkNames(const CheckedDomain& domain)
{
    const std::pair<const char*, const char*> names[] = {
        {"SearchBase", "every search fails"},
        {"ReadBindDn", "every search fails"},
        {"BindDn", "every change fails"},
    };
    for (const auto& [directive, consequence] : names) {
        if (!domain.has(directive)) {
            continue;
        }
        // The names in the table must stay in step with this chain: a directive added there
        // without its own branch here would be checked with the value of BindDn.
        const std::string& dn = directive == std::string("SearchBase") ? domain.settings.getSearchBase()
                                : directive == std::string("ReadBindDn") ? domain.settings.getReadBindDn()
                                                                         : domain.settings.getBindDn();
        LDAPDN parsed = nullptr;
        if (dn.empty() || ldap_str2dn(dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS) {
            // An empty name is not reported here; for SearchBase checkDomain() has already done
            // so.
            if (!dn.empty()) {
                findings_.error(domain.lineOf(directive), std::string(directive) + " " + quoted(dn) +
                                                              " is no distinguished name: " + consequence);
            }
        }
        // The parsed form is not used beyond the question of whether the name parses, so it is
        // released in each round.
        ldap_dnfree(parsed);
    }
}

// The whole filter of a search, as quorlex.cgi builds it, through the
// client library's own filter parser.
void ConfigCheck::checkFilter(const CheckedDomain& domain)
{
    const DomainSettings& s = domain.settings;
    // Without any of these three directives the configuration adds no filter text of its own, and
    // there is nothing to test.
    if (s.getAddFilter().empty() && s.getFilterPrefix().empty() && s.getFilterSuffix().empty()) {
        return;
    }
    // The filter is built for the first field with the sample search text "x". In a section
    // without fields the pointer is null, and the message below then shows an empty attribute.
    const FieldDefinition* field = s.getFieldCount() > 0 ? &s.field(0) : nullptr;
    const std::string filter = buildSearchFilter(filterSettingsOf(s), field, "x");
    LDAP* handle = nullptr;
    if (ldap_initialize(&handle, "ldap://127.0.0.1/") != LDAP_SUCCESS) {
        return;
    }
    berval encoded{0, nullptr};
    // The library call takes a pointer to non-const characters, so it gets a copy, and filter
    // stays as built for the message.
    std::string text = filter;
    // Encoding the filter as the value of an assertion control makes the library parse it without
    // sending a search. Only the result code is used; the encoded value is freed at once.
    const int result = ldap_create_assertion_control_value(handle, text.data(), &encoded);
    ber_memfree(encoded.bv_val);
    ldap_unbind_ext(handle, nullptr, nullptr);
    if (result == LDAP_SUCCESS) {
        return;
    }
    // All three texts go into one filter, so the finding is placed at the first that is set: with
    // both FilterPrefix and FilterSuffix given, it points at FilterPrefix.
    const char* directive = !s.getAddFilter().empty() ? "AddFilter"
                            : !s.getFilterPrefix().empty() ? "FilterPrefix"
                                                           : "FilterSuffix";
    findings_.error(domain.lineOf(directive), std::string(directive) + " makes every search filter invalid (" +
                                                  quoted(filter) + " for a search of " +
                                                  quoted(field != nullptr ? field->attribute : "") +
                                                  "): quorlex.cgi's searches fail with \"" +
                                                  ldap_err2string(LDAP_FILTER_ERROR) + "\"");
}

void ConfigCheck::checkFileMode()
{
    struct stat status {};
    // Only the read bit for others counts: mode 0644 goes on to the password test, 0640 ends here.
    if (stat(path_.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) {
        return;
    }
    for (const CheckedDomain& domain : domains_) {
        const std::pair<const char*, const std::string*> passwords[] = {
            {"BindPw", &domain.settings.getBindPw()}, {"ReadBindPw", &domain.settings.getReadBindPw()}};
        for (const auto& [directive, password] : passwords) {
            if (!password->empty()) {
                findings_.warning(domain.lineOf(directive),
                                  "the file is readable by every user and holds a bind password: make it readable "
                                  "by the web server only (chmod o-r)");
                // The mode belongs to the whole file, so one warning is enough, placed at the
                // first non-empty password found.
                return;
            }
        }
    }
}

} // namespace check
