// quorlex-check: reads a Quorlex configuration file as quorlex.cgi reads it
// and names, by line, what would be ignored, misread or unsafe.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "check/ConfigCheck.h"
#include "check/DirectoryCheck.h"

namespace {

const char* const kUsage =
    "usage: quorlex-check [--domain NAME] [--connect] [FILE]\n"
    "Checks FILE, or the file named by QUORLEX_CONF, or /etc/quorlex.conf.\n"
    "  --domain NAME  check only the section START:NAME\n"
    "  --connect      also bind to each section's directory server with its\n"
    "                 search and update identities\n"
    "Exit status: 0 clean, 1 warnings only, 2 errors.\n";

int usage(const std::string& problem)
{
    std::cerr << "quorlex-check: " << problem << '\n' << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> domain;
    std::optional<std::string> path;
    bool connect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--connect") {
            connect = true;
        } else if (argument == "--domain" || argument.rfind("--domain=", 0) == 0) {
            if (argument == "--domain" && i + 1 == argc) {
                return usage("--domain needs a section name");
            }
            domain = argument == "--domain" ? argv[++i] : argument.substr(std::strlen("--domain="));
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage("unknown option " + argument);
        } else if (path) {
            return usage("one file at a time");
        } else {
            path = argument;
        }
    }
    check::ConfigCheck checker(path ? *path : DomainSettings::configurationPath(), domain);
    const std::string& file = path ? *path : DomainSettings::configurationPath();
    if (checker.run() && connect) {
        for (const check::CheckedDomain& checked : checker.domains()) {
            check::checkDirectory(checked, checker.findings());
        }
    }
    checker.findings().write(std::cout, file);
    return checker.findings().exitStatus();
}
