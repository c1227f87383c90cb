/*
 * Collects findings in the order they are made and leaves ordering, counting and judging to the
 * moment of output. The summary and the exit status both rest on the same count by severity, so
 * they agree on what strict means.
 */
#include "check/Findings.h"

#include <algorithm>

namespace check {

void Findings::add(std::size_t line, Severity severity, std::string message)
{
    findings_.push_back({line, severity, std::move(message)});
}

void Findings::write(std::ostream& out, const std::string& path) const
{
    std::vector<Finding> ordered = findings_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    for (const Finding& finding : ordered) {
        out << path;
        if (finding.line != 0) {
            out << ':' << finding.line;
        }
        out << (finding.severity == Severity::Error     ? ": error: "
                : finding.severity == Severity::Warning ? ": warning: "
                                                        : ": note: ")
            << finding.message << '\n';
    }
}

std::size_t Findings::count(Severity severity) const
{
    return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                  [severity](const Finding& f) { return f.severity == severity; }));
}

namespace {

std::string counted(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

} // namespace

void Findings::writeSummary(std::ostream& out, const std::string& path, bool strict) const
{
    const std::size_t errors = count(Severity::Error);
    const std::size_t warnings = count(Severity::Warning);
    out << path << ": " << (errors == 0 ? std::string("no errors") : counted(errors, "error"));
    if (warnings != 0) {
        out << ", " << counted(warnings, "warning");
        // Said only when the warnings alone decide the exit status; with an error present it is 1
        // anyway. Two warnings under strict give "no errors, 2 warnings (--strict: they count as
        // errors)".
        if (strict && errors == 0) {
            out << " (--strict: they count as errors)";
        }
    }
    out << '\n';
}

int Findings::exitStatus(bool strict) const
{
    return count(Severity::Error) != 0 || (strict && count(Severity::Warning) != 0) ? 1 : 0;
}

} // namespace check
