// quorlex-check: reads a Quorlex configuration file as quorlex.cgi reads it
// and names, by line, what would fail, be ignored or be unsafe.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "check/ConfigCheck.h"
#include "check/DirectoryCheck.h"
#include "text/ErrorLog.h"

namespace {

const char* const kUsage =
    "usage: quorlex-check [-q] [--strict] [--user USER] [--domain NAME] [--connect] [FILE]\n"
    "Checks FILE, or the file named by QUORLEX_CONF, or /etc/quorlex.conf.\n"
    "  -q, --quiet    print the findings only, without the last line\n"
    "  --strict       count warnings as errors\n"
    "  --user USER    check the files as USER reads them (default: the user\n"
    "                 of the installed web server)\n"
    "  --domain NAME  check only the section START:NAME\n"
    "  --connect      also bind to each section's directory server with its\n"
    "                 search and update identities\n"
    "  --version      print the version\n"
    "Exit status: 0 without errors, 1 with errors, 2 for a wrong command line.\n";

// Returns the status for a wrong command line, so that main can report the problem and leave in
// one statement.
int usage(const std::string& problem)
{
    errorlog::write("quorlex-check: " + problem + "\n" + kUsage);
    return 2;
}

// The optional members keep "not given" apart from an empty value; for the user, that decides
// whether an unknown name is an error.
struct Options {
    std::optional<std::string> domain;
    std::optional<std::string> path;
    std::optional<std::string> user;
    bool connect = false;
    bool quiet = false;
    bool strict = false;
};

// The value of "--name VALUE" or "--name=VALUE"; false when it is missing.
bool optionValue(const std::string& name, int argc, char** argv, int& i, std::optional<std::string>& value)
{
    // Expects an argument that isOption has accepted for this name. In the two-word form i moves
    // on to the value, so main's loop does not read it again as an argument. In the other form the
    // text after the equals sign is taken: "--user=web" is cut at 7 and gives "web", while
    // "--user=" gives an empty value, not a missing one.
    const std::string argument = argv[i];
    if (argument == name) {
        if (i + 1 == argc) {
            return false;
        }
        value = argv[++i];
    } else {
        value = argument.substr(name.size() + 1);
    }
    return true;
}

bool isOption(const std::string& argument, const std::string& name)
{
    // The equals sign is part of the prefix, so "--domains" does not pass for "--domain" and ends
    // up as an unknown option.
    return argument == name || argument.rfind(name + "=", 0) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Arguments take effect from left to right: help or the version ends the run at once, but
        // a wrong argument before it is reported first.
        if (argument == "--help" || argument == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "quorlex-check " << config::kFileVersion << '\n';
            return 0;
        }
        if (argument == "--connect") {
            options.connect = true;
        } else if (argument == "-q" || argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (isOption(argument, "--domain")) {
            if (!optionValue("--domain", argc, argv, i, options.domain)) {
                return usage("--domain needs a section name");
            }
        } else if (isOption(argument, "--user")) {
            if (!optionValue("--user", argc, argv, i, options.user)) {
                return usage("--user needs a user name");
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage("unknown option " + argument);
        } else if (options.path) {
            return usage("one file at a time");
        } else {
            options.path = argument;
        }
    }
    const std::string userName = options.user ? *options.user : check::WebServerUser::installedName();
    std::optional<check::WebServerUser> user = check::WebServerUser::named(userName);
    // Only a user named on the command line must exist. When the default name has no account, the
    // check goes on without a user and judges access as the caller.
    if (!user && options.user) {
        return usage("no user " + userName + " on this system");
    }
    const std::string file = options.path ? *options.path : DomainSettings::configurationPath();
    check::ConfigCheck checker(file, options.domain, user);
    // The directory is tried only after the file could be read, and its findings join those of the
    // file, so they are sorted, counted and judged together.
    if (checker.run() && options.connect) {
        for (const check::CheckedDomain& checked : checker.domains()) {
            check::checkDirectory(checked, checker.findings());
        }
    }
    // Written even when the file could not be opened, because the reason is itself a finding.
    checker.findings().write(std::cout, file);
    if (!options.quiet) {
        checker.findings().writeSummary(std::cout, file, options.strict);
    }
    // Gives 0 or 1 only, which leaves 2 to mean a wrong command line.
    return checker.findings().exitStatus(options.strict);
}
