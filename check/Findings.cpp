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

int Findings::exitStatus() const
{
    int status = 0;
    for (const Finding& finding : findings_) {
        if (finding.severity == Severity::Error) {
            return 2;
        }
        if (finding.severity == Severity::Warning) {
            status = 1;
        }
    }
    return status;
}

} // namespace check
