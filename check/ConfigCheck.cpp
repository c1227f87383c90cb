#include "check/ConfigCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/DirectiveTable.h"

namespace check {

using config::ConfigLine;

namespace {

// What each value of a "field" line means, for messages.
const char* const kFieldValueNames[] = {
    "attribute",   "leading wildcard", "trailing wildcard", "label",      "search option",   "result list",
    "information", "modifiable",       "input size",        "spare number", "vCard property", "trigger data",
};

std::string number(std::size_t n) { return std::to_string(n); }

std::string plural(std::size_t n, const char* word) { return number(n) + " " + word + (n == 1 ? "" : "s"); }

bool isDecimal(const std::string& text)
{
    std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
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
    if (line.key == "field" && n <= std::size(kFieldValueNames)) {
        name += std::string(" (") + kFieldValueNames[n - 1] + ")";
    }
    return name + " of " + quoted(line.key);
}

std::vector<std::string> split(std::string_view list)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t bar = std::min(list.find('|', start), list.size());
        parts.emplace_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

std::vector<std::string> knownKeys()
{
    std::vector<std::string> keys = {"program", "version", "START"};
    for (const DirectiveTable::Directive& directive : DirectiveTable::directives()) {
        keys.emplace_back(directive.name);
    }
    return keys;
}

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
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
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
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Near enough: a slip of a key or two, or a third of a long name.
    const std::size_t allowed = std::max<std::size_t>(2, name.size() / 3);
    return bestDistance <= allowed ? best : std::string();
}

std::size_t CheckedDomain::lineOf(const std::string& directive) const
{
    auto found = lines.find(directive);
    return found == lines.end() ? startLine : found->second;
}

ConfigCheck::ConfigCheck(std::string path, std::optional<std::string> domain)
    : path_(std::move(path)), only_(std::move(domain))
{
}

bool ConfigCheck::run()
{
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
        if (raw.back() == '\r' && (!only_ || current_ != nullptr || line.key == "START")) {
            if (carriageReturns_++ == 0) {
                firstCarriageReturn_ = line.number;
            }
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
            if (only_) {
                continue;
            }
            if (DirectiveTable::find(line.key) != nullptr) {
                findings_.warning(line.number, quoted(line.key) + " before the first START line has no effect");
            } else {
                checkUnknown(line);
            }
        } else if (current_ != nullptr) {
            checkLine(raw, line);
        }
    }
    // A path that names a directory opens but cannot be read.
    if (file.bad()) {
        findings_.error(0, std::string("cannot be read: ") + std::strerror(EISDIR));
        return false;
    }
    if (!sawStart && !only_) {
        findings_.error(0, "no START line: the file defines no domain, and every request fails");
    }
    if (carriageReturns_ != 0) {
        std::string message = "line ends with a carriage return, which becomes part of its last value";
        if (carriageReturns_ > 1) {
            message += " (so do " + plural(carriageReturns_ - 1, "later line") + "; save the file with Unix line ends)";
        }
        findings_.error(firstCarriageReturn_, message);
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
    current_ = nullptr;
    if (!line.has(1)) {
        findings_.error(line.number, "START without \":\" opens a section named " + quoted(name));
    } else if (name.empty()) {
        findings_.error(line.number, "START without a domain name: no request can select this section");
    }
    if (only_ && name != *only_) {
        return;
    }
    for (CheckedDomain& domain : domains_) {
        if (domain.name == name) {
            findings_.error(line.number, "duplicate section " + quoted(name) + " (first at line " +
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

void ConfigCheck::checkLine(const std::string& raw, const ConfigLine& line)
{
    const DirectiveTable::Directive* directive = DirectiveTable::find(line.key);
    if (!line.has(1)) {
        const std::string key = raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
        if (DirectiveTable::find(key) != nullptr) {
            findings_.error(line.number, quoted(key) + " without \":\" and a value is ignored");
        } else {
            findings_.error(line.number, "line without \":\" is ignored");
        }
        return;
    }
    if (directive == nullptr) {
        checkUnknown(line);
        return;
    }
    record(*current_, line);
    checkValues(line, std::string(directive->name));
}

void ConfigCheck::checkUnknown(const ConfigLine& line)
{
    std::string message = "unknown directive " + quoted(line.key);
    const std::string suggestion = nearestName(line.key, knownKeys());
    if (!suggestion.empty()) {
        message += "; did you mean " + quoted(suggestion) + "?";
    }
    findings_.error(line.number, message);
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
    const bool exact = required == maximum;
    if (count < required) {
        findings_.error(line.number, quoted(line.key) + " needs " + (exact ? "" : "at least ") +
                                         plural(required, "value") + " but the line has " + number(count) +
                                         ": quorlex.cgi skips it");
        return;
    }
    if (count > maximum) {
        findings_.error(line.number, quoted(line.key) + " takes " + (exact ? "" : "at most ") +
                                         plural(maximum, "value") + " but the line has " + number(count) +
                                         " (a value cannot hold \":\"); the rest is ignored");
    }
    for (std::size_t n = 1; n <= count && n <= maximum; ++n) {
        const std::string& value = line.value(n);
        switch (directive.kind(n)) {
        case DirectiveTable::Kind::Flag:
            if (value != "T" && value != "F") {
                findings_.error(line.number,
                                valueName(line, directive, n) + " is " + quoted(value) + ": a flag is T or F");
            }
            break;
        case DirectiveTable::Kind::Number:
            if (!isDecimal(value)) {
                findings_.error(line.number, valueName(line, directive, n) + " is " + quoted(value) +
                                                 ", not a decimal number");
            }
            break;
        case DirectiveTable::Kind::Text:
            break;
        }
    }
    if (line.key == "field" && line.value(1).empty()) {
        findings_.error(line.number, "value 1 (attribute) of \"field\" is empty: the field never shows a value");
    }
    if (!directive.choices.empty()) {
        const std::vector<std::string> choices = split(directive.choices);
        if (std::find(choices.begin(), choices.end(), line.value(1)) == choices.end()) {
            std::string message = quoted(line.key) + " is " + quoted(line.value(1)) + ", none of ";
            for (std::size_t i = 0; i < choices.size(); ++i) {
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
    domain.lines[line.key] = line.number;
    if (!line.has(directive.required())) {
        return;
    }
    DirectiveTable::apply(domain.settings, line);
    if (line.key == "field") {
        domain.fields.push_back(line);
        domain.fieldLines.push_back(line.number);
    } else if (line.key == "DisplayMapURL") {
        domain.map = line;
    }
}

void ConfigCheck::checkDomain(const CheckedDomain& domain)
{
    const std::string section = "section " + quoted(domain.name);
    const bool uriKnown = DirectiveTable::find("LdapUri") != nullptr;
    if (!domain.has("LdapServer") && !(uriKnown && domain.has("LdapUri"))) {
        findings_.error(domain.startLine,
                        section + (uriKnown ? " has no LdapServer or LdapUri line" : " has no LdapServer line"));
    }
    if (!domain.has("SearchBase")) {
        findings_.error(domain.startLine, section + " has no SearchBase line");
    } else if (domain.settings.getSearchBase().empty()) {
        findings_.error(domain.lineOf("SearchBase"), "SearchBase is empty");
    }
    if (domain.fields.empty()) {
        findings_.error(domain.startLine, section + " has no field line: the entry's key, field position 0, is missing");
    }
    checkFieldPositions(domain);
    checkVcard(domain);
    checkMap(domain);
    checkChanges(domain);
}

void ConfigCheck::checkFieldPositions(const CheckedDomain& domain)
{
    const int fields = static_cast<int>(domain.fields.size());
    const std::string present =
        fields == 0 ? "the section has no field" : "the fields run from 0 to " + std::to_string(fields - 1);
    const int names = domain.settings.getInfoDisplayNumberOfConcatenationAttributes();
    const std::string namesKey = "InfoDisplayNumberOfConcatenationAttributes";
    if (names < 0) {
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
        findings_.error(domain.lineOf(commaKey), commaKey + " is negative");
    } else if (comma > 0 && comma >= fields) {
        findings_.error(domain.lineOf(commaKey), commaKey + " " + std::to_string(comma) +
                                                     " names field position " + std::to_string(comma) +
                                                     ", which does not exist (" + present + ")");
    }
}

void ConfigCheck::checkVcard(const CheckedDomain& domain)
{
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
        const bool known = std::any_of(domain.fields.begin(), domain.fields.end(), [&](const ConfigLine& field) {
            return strcasecmp(field.value(1).c_str(), attribute->c_str()) == 0;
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
    if (s.getUpdateModify() && s.getUpdateModifyTrigger()) {
        const std::string& script = s.getUpdateModifyTriggerScript();
        if (script.empty()) {
            findings_.error(domain.lineOf("UpdateModifyTrigger"),
                            "UpdateModifyTrigger is on but there is no UpdateModifyTriggerScript");
        } else {
            const std::string program = script.substr(0, script.find(' '));
            if (program[0] == '/' && access(program.c_str(), X_OK) != 0) {
                findings_.warning(domain.lineOf("UpdateModifyTriggerScript"),
                                  "trigger script " + quoted(program) + " is not executable: " + std::strerror(errno));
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

void ConfigCheck::checkFileMode()
{
    struct stat status {};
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
                return;
            }
        }
    }
}

} // namespace check
