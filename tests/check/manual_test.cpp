// The configuration manual stays true to the program: every directive of
// the table has its entry, and every worked example checks clean.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Process.h"
#include "TemporaryFile.h"
#include "config/DirectiveTable.h"

namespace {

std::string manual()
{
    std::ifstream file(std::string(QUORLEX_SOURCE_DIR) + "/man/quorlex.conf.5");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Manual, EveryDirectiveOfTheTableHasItsEntry)
{
    const std::string text = manual();
    ASSERT_FALSE(text.empty());
    for (const DirectiveTable::Directive& directive : DirectiveTable::directives()) {
        const std::string entry = "\n.It Cm " + std::string(directive.name) + " : Ns ";
        EXPECT_NE(text.find(entry), std::string::npos) << "quorlex.conf.5 has no entry \".It Cm "
                                                       << directive.name << " : Ns ...\"";
    }
}

// The literal displays of the EXAMPLES section, with the formatter's
// escapes undone.
std::vector<std::string> examples(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(text.substr(text.find("\n.Sh EXAMPLES")));
    std::string line;
    std::string current;
    bool inside = false;
    while (std::getline(lines, line) && line.rfind(".Sh SEE ALSO", 0) != 0) {
        if (line.rfind(".Bd -literal", 0) == 0) {
            inside = true;
            current.clear();
        } else if (line == ".Ed") {
            inside = false;
            found.push_back(current);
        } else if (inside) {
            for (std::size_t at = line.find("\\e"); at != std::string::npos; at = line.find("\\e", at + 1)) {
                line.replace(at, 2, "\\");
            }
            current += (line.rfind("\\&", 0) == 0 ? line.substr(2) : line) + "\n";
        }
    }
    return found;
}

TEST(Manual, EveryWorkedExampleChecksClean)
{
    const std::vector<std::string> blocks = examples(manual());
    ASSERT_GE(blocks.size(), 3u);
    for (const std::string& block : blocks) {
        const quorlex::test::TemporaryFile file(block, "quorlex-example");
        quorlex::test::ProcessCommand command;
        // As root the file is the test's alone (mode 0600): it is read as root.
        command.argv = {std::getenv("QUORLEX_CHECK"), "-q", "--user", "root", file.path()};
        if (geteuid() != 0) {
            command.argv.erase(command.argv.begin() + 2, command.argv.begin() + 4);
        }
        const quorlex::test::ProcessResult result = quorlex::test::runProcess(command);
        EXPECT_TRUE(result.exitedWith(0)) << block << result.out << result.err;
        EXPECT_EQ(result.out, "") << block;
    }
}

} // namespace

namespace {

// Enclosure macros written with several arguments on one line nest
// instead of listing; the rendered page then shows runs of closing quotes.
TEST(Manual, NoEnclosureNestsByMistake)
{
    for (const char* page : {"quorlex.conf.5", "quorlex.cgi.8", "quorlex-check.8"}) {
        quorlex::test::ProcessCommand command;
        command.argv = {"mandoc", "-T", "utf8", std::string(QUORLEX_SOURCE_DIR) + "/man/" + page};
        command.environment = {"PATH=/usr/bin:/bin"};
        const quorlex::test::ProcessResult result = quorlex::test::runProcess(command);
        ASSERT_TRUE(result.exitedWith(0)) << page << result.err;
        EXPECT_EQ(result.out.find("\u2019\u2019"), std::string::npos) << page;
        EXPECT_EQ(result.out.find("\u201d\u201d"), std::string::npos) << page;
    }
}

} // namespace
