// What quorlex-check reports: findings bound to a line of the file, written
// one a line as compilers write theirs, and the exit status they give.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace check {

enum class Severity { Note, Warning, Error };

struct Finding {
    std::size_t line;  // 0: the file as a whole
    Severity severity;
    std::string message;
};

class Findings {
public:
    void add(std::size_t line, Severity severity, std::string message);
    void error(std::size_t line, std::string message) { add(line, Severity::Error, std::move(message)); }
    void warning(std::size_t line, std::string message) { add(line, Severity::Warning, std::move(message)); }
    void note(std::size_t line, std::string message) { add(line, Severity::Note, std::move(message)); }

    // "FILE:LINE: error: ...", in line order; findings of one line keep the
    // order in which they were made.
    void write(std::ostream& out, const std::string& path) const;

    // The last line of a run: "FILE: no errors" when there is none, with
    // the number of warnings when there are some, else the numbers of
    // errors and warnings.
    void writeSummary(std::ostream& out, const std::string& path, bool strict) const;

    std::size_t count(Severity severity) const;

    // As the web servers' own checks give it: 1 with an error (or, when
    // strict, a warning), 0 otherwise; notes do not count.
    int exitStatus(bool strict) const;

private:
    std::vector<Finding> findings_;
};

} // namespace check
