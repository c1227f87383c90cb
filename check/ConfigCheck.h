// quorlex-check's reading of a configuration file: every line goes through
// the scanner and the directive table that quorlex.cgi reads with, and is
// checked against its directive's row; every section is then applied to
// settings of its own and checked as a whole.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/Findings.h"
#include "check/WebServerUser.h"
#include "config/ConfigSyntax.h"
#include "config/DomainSettings.h"

namespace check {

// One domain as quorlex.cgi would see it: every section of that name
// applied in file order, with the lines that set what the checks name.
struct CheckedDomain {
    std::string name;
    std::size_t startLine = 0;
    DomainSettings settings;
    std::map<std::string, std::size_t> lines;  // directive -> its last line
    std::vector<std::size_t> fieldLines;        // by field position
    std::vector<config::ConfigLine> fields;
    std::optional<config::ConfigLine> map;

    // The line of the directive, or the START line when it has none.
    std::size_t lineOf(const std::string& directive) const;
    bool has(const std::string& directive) const { return lines.count(directive) != 0; }
};

class ConfigCheck {
public:
    // Checks every section, or only the one named by `domain`, for the
    // program running as `user` (none: as the caller).
    ConfigCheck(std::string path, std::optional<std::string> domain, std::optional<WebServerUser> user);

    // Reads and checks the file; false when it cannot be opened (the
    // finding says why).
    bool run();

    const Findings& findings() const { return findings_; }
    Findings& findings() { return findings_; }
    const std::vector<CheckedDomain>& domains() const { return domains_; }

private:
    void checkLine(const std::string& raw, const config::ConfigLine& line);
    void checkValues(const config::ConfigLine& line, const std::string& directive);
    void checkUnknown(const config::ConfigLine& line);
    void checkLineWithoutColon(const std::string& raw, const config::ConfigLine& line);
    bool checkByteOrderMark(std::string& raw, config::ConfigLine& line);
    void startSection(const config::ConfigLine& line, const std::string& name);
    void record(CheckedDomain& domain, const config::ConfigLine& line);

    void checkDomain(const CheckedDomain& domain);
    void checkFieldPositions(const CheckedDomain& domain);
    void checkVcard(const CheckedDomain& domain);
    void checkMap(const CheckedDomain& domain);
    void checkChanges(const CheckedDomain& domain);
    void checkResultKey(const CheckedDomain& domain);
    void checkConnection(const CheckedDomain& domain);
    void checkNames(const CheckedDomain& domain);
    void checkFilter(const CheckedDomain& domain);
    void checkReadable();
    // Empty when the program's user may open the file for `mode`.
    std::string deniedAccess(const std::string& path, int mode) const;
    void checkFileMode();

    std::string path_;
    std::optional<std::string> only_;
    std::optional<WebServerUser> user_;
    Findings findings_;
    std::vector<CheckedDomain> domains_;
    CheckedDomain* current_ = nullptr;
    std::size_t firstCarriageReturn_ = 0;
    std::size_t carriageReturns_ = 0;
};

// Text for a message: in double quotes, control characters as \xHH.
std::string quoted(const std::string& text);

// The known name nearest to `name`, or empty when none is near enough to be
// what was meant.
std::string nearestName(const std::string& name, const std::vector<std::string>& known);

} // namespace check
