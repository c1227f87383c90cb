/*
 * Drives the ldap-utils programs against a running test server and converts between their LDIF
 * text and C++ values. Requests pass through runAs(), which adds the bind options, and tool(),
 * which adds the server address and starts the process. Search output returns through parseLdif()
 * as Entry objects, while changes return as assertion results. ScratchEntry builds on this to tie
 * the life of a directory entry to a C++ scope. Server address and port come from files in a state
 * directory, read once when a Directory is constructed.
 */
#include "Directory.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace quorlex::test {

const Identity Directory::admin{"cn=admin,dc=example,dc=org", "adminpw"};
const Identity Directory::reader{"cn=reader,dc=example,dc=org", "readerpw"};
const Identity Directory::limited{"cn=limited,dc=example,dc=org", "limitedpw"};
const Identity Directory::jane{"cn=Jane Roe,ou=People,dc=example,dc=org", "janepw"};
// The empty DN is what makes runAs() leave out -D and -w.
const Identity Directory::anonymous{"", ""};

namespace {

// The LDAP result code for a missing entry, which the tools pass on as their exit status. Lookups
// and clean-up accept it as a normal outcome.
constexpr int noSuchObject = 32;

const char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit digits. The two bytes C3 A9 give
// the digits 48, 58 and 36 plus one pad: "w6k=".
std::string base64Encode(const std::string& bytes) {
    std::string encoded;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the unsigned casts, bytes from 0x80 up would be sign-extended and overwrite the
        // bits of their neighbours.
        unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            encoded += base64Alphabet[(n >> shift) & 63];
    }
    // One or two bytes are left over: one gives two digits and "==", two give three digits and
    // "=".
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        encoded += base64Alphabet[(n >> 18) & 63];
        encoded += base64Alphabet[(n >> 12) & 63];
        encoded += i + 1 < bytes.size() ? base64Alphabet[(n >> 6) & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

// Characters outside the alphabet are skipped, which covers both the blank after "::" and the "="
// padding. For "w6k=", 12 bits are there after the second digit, so C3 comes out and 4 bits stay;
// the third digit makes 10, so A9 comes out and the last 2 bits are dropped.
std::string base64Decode(const std::string& text) {
    std::string decoded;
    unsigned n = 0;
    int bits = 0;
    for (char c : text) {
        // strchr would find the terminating zero of the alphabet for a zero byte and yield the
        // invalid digit 64.
        const char* at = c ? std::strchr(base64Alphabet, c) : nullptr;
        if (!at)
            continue;
        // Old high bits may shift out of n; only the lowest bits, counted by bits, are still to be
        // written.
        n = (n << 6) | static_cast<unsigned>(at - base64Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded += static_cast<char>((n >> bits) & 0xFF);
        }
    }
    return decoded;
}

bool safeLdifValue(const std::string& value) {
    // Must come first, since front() and back() need a non-empty string.
    if (value.empty())
        return true;
    unsigned char first = static_cast<unsigned char>(value.front());
    if (first == ' ' || first == ':' || first == '<' || value.back() == ' ')
        return false;
    for (unsigned char c : value)
        if (c == 0 || c == '\n' || c == '\r' || c >= 0x80)
            return false;
    return true;
}

// Gives an empty string when the file cannot be opened, which the Directory constructor relies on
// to detect a server that is not running.
std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

::testing::AssertionResult succeeded(const std::string& what, const ProcessResult& result) {
    if (result.exitedWith(0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " failed: " << result;
}

// One LDIF line split into its attribute description and decoded value.
void addLine(std::vector<Entry>& entries, const std::string& line) {
    // The first colon ends the name, so values may contain colons themselves. A second colon right
    // after it marks base64.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    std::string name = line.substr(0, colon);
    std::string rest = line.substr(colon + 1);
    std::string value;
    if (!rest.empty() && rest[0] == ':') {
        value = base64Decode(rest.substr(1));
    } else {
        // All leading blanks go, not just one; a value that really starts with a blank is expected
        // in base64, as ldifLine() writes it.
        std::size_t start = rest.find_first_not_of(' ');
        value = start == std::string::npos ? "" : rest.substr(start);
    }
    // A dn line opens a new entry and later lines attach to it. Lines before the first dn, such as
    // "version: 1", are dropped.
    if (equalsIgnoringCase(name, "dn"))
        entries.push_back(Entry{value, {}});
    else if (!entries.empty())
        entries.back().attributes.emplace_back(name, value);
}

} // namespace

std::vector<std::string> Entry::values(const std::string& attribute) const {
    std::vector<std::string> found;
    for (const auto& [name, value] : attributes)
        if (equalsIgnoringCase(name, attribute))
            found.push_back(value);
    return found;
}

std::string Entry::value(const std::string& attribute) const {
    std::vector<std::string> found = values(attribute);
    if (found.size() != 1) {
        // Records a non-fatal failure, so the test goes on with the last value found, or with an
        // empty string.
        ADD_FAILURE() << dn << " holds " << found.size() << " values of " << attribute << ", not one";
        return found.empty() ? std::string() : found.back();
    }
    return found.front();
}

const Directory& Directory::fixture() {
    // Initialised on the first call and shared afterwards. If the lambda throws, the static stays
    // uninitialised and the next call tries again.
    static const std::unique_ptr<Directory> directory = [] {
        const char* state = std::getenv("QUORLEX_TEST_DIRECTORY");
        if (!state || !*state)
            throw std::runtime_error("QUORLEX_TEST_DIRECTORY is not set: run this test through ctest, which "
                                     "starts the test directory (tests/fixture/start-slapd.sh STATE_DIR) "
                                     "and names its state directory in that variable for the programs "
                                     "of QUORLEX_DIRECTORY_TESTS in tests/CMakeLists.txt");
        return std::make_unique<Directory>(state);
    }();
    return *directory;
}

Directory::Directory(const std::string& stateDir) {
    std::string port = readFirstLine(stateDir + "/port");
    uri_ = readFirstLine(stateDir + "/uri");
    if (port.empty() || uri_.empty())
        throw std::runtime_error("the test directory is not running: " + stateDir +
                                 " holds no port or uri file (start it with tests/fixture/start-slapd.sh " +
                                 stateDir + ")");
    // std::stoi throws its own exception when the first line of the port file does not start with
    // a number.
    port_ = std::stoi(port);
}

ProcessResult Directory::tool(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input) const {
    ProcessCommand command;
    command.argv = {program, "-H", uri_};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    // LDAPNOINIT keeps the LDAP library from taking defaults out of the user's or system's
    // configuration, so results depend on the arguments alone.
    command.environment = {std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"),
                        "LDAPNOINIT=1"};
    command.input = input;
    return runProcess(command);
}

ProcessResult Directory::runAs(const std::string& program, const Identity& as,
                               const std::vector<std::string>& args, const std::string& input) const {
    // Without -x the tools would attempt a SASL bind. The options precede the caller's args
    // because ldapsearch takes its filter and attribute names after all options.
    std::vector<std::string> all = {"-x"};
    if (!as.dn.empty())
        all.insert(all.end(), {"-D", as.dn, "-w", as.password});
    all.insert(all.end(), args.begin(), args.end());
    return tool(program, all, input);
}

std::string Directory::ldif(const std::string& filter, const std::string& searchBase,
                            const std::vector<std::string>& attributes, const Identity& as) const {
    std::vector<std::string> args = {"-LLL", "-o", "ldif_wrap=no", "-b", searchBase, filter};
    args.insert(args.end(), attributes.begin(), attributes.end());
    ProcessResult result = runAs("ldapsearch", as, args);
    // A search cut short by a size limit also exits non-zero and fails the test here; use runAs()
    // to examine such a case. The output received so far is still returned.
    if (!result.exitedWith(0) && !result.exitedWith(noSuchObject))
        ADD_FAILURE() << "ldapsearch -b \"" << searchBase << "\" \"" << filter << "\" failed: " << result;
    return result.out;
}

std::vector<Entry> Directory::search(const std::string& filter, const std::string& searchBase,
                                     const std::vector<std::string>& attributes, const Identity& as) const {
    return parseLdif(ldif(filter, searchBase, attributes, as));
}

std::vector<std::string> Directory::values(const std::string& dn, const std::string& attribute) const {
    ProcessResult result =
        runAs("ldapsearch", admin, {"-LLL", "-o", "ldif_wrap=no", "-s", "base", "-b", dn, "(objectClass=*)", attribute});
    if (!result.exitedWith(0) && !result.exitedWith(noSuchObject))
        ADD_FAILURE() << "reading " << attribute << " of " << dn << " failed: " << result;
    std::vector<Entry> entries = parseLdif(result.out);
    // An entry without the attribute still prints its dn line, so it parses to one entry with no
    // values, and the result is empty as for a missing entry.
    return entries.empty() ? std::vector<std::string>() : entries.front().values(attribute);
}

bool Directory::exists(const std::string& dn) const {
    // The attribute name "1.1" requests no attributes, so a hit prints just the dn line.
    ProcessResult result = runAs("ldapsearch", admin, {"-LLL", "-s", "base", "-b", dn, "(objectClass=*)", "1.1"});
    if (!result.exitedWith(0) && !result.exitedWith(noSuchObject))
        ADD_FAILURE() << "looking up " << dn << " failed: " << result;
    // Exit status 0 alone is not enough, since a search can succeed and return no entry.
    return result.exitedWith(0) && !parseLdif(result.out).empty();
}

::testing::AssertionResult Directory::add(const std::string& ldifText, const Identity& as) const {
    return succeeded("ldapadd", runAs("ldapadd", as, {}, ldifText));
}

::testing::AssertionResult Directory::modify(const std::string& ldifText, const Identity& as) const {
    return succeeded("ldapmodify", runAs("ldapmodify", as, {}, ldifText));
}

::testing::AssertionResult Directory::remove(const std::string& dn, const Identity& as) const {
    return succeeded("ldapdelete " + dn, runAs("ldapdelete", as, {dn}));
}

ScratchEntry::ScratchEntry(std::string dn, const Attributes& attributes, const Directory& directory)
    : directory_(&directory), dn_(std::move(dn)) {
    ::testing::AssertionResult result = directory.add(ldifEntry(dn_, attributes));
    // Stays false when the addition fails, for instance because the entry already exists, so the
    // destructor does not delete an entry this object did not create.
    added_ = static_cast<bool>(result);
    if (!added_)
        ADD_FAILURE() << "cannot add the scratch entry " << dn_ << ": " << result.message();
}

ScratchEntry::ScratchEntry(ScratchEntry&& other) noexcept
    : directory_(other.directory_), dn_(std::move(other.dn_)), added_(other.added_) {
    // Hands the duty to delete over to the new object; otherwise the moved-from one would delete
    // the entry too early, under a DN that was moved away.
    other.added_ = false;
}

ScratchEntry::~ScratchEntry() {
    if (!added_)
        return;
    // The directory is held by pointer and must outlive this object. With -r, entries that a test
    // created below this one are removed as well.
    ProcessResult result = directory_->runAs("ldapdelete", Directory::admin, {"-r", dn_});
    if (!result.exitedWith(0) && !result.exitedWith(noSuchObject))
        ADD_FAILURE() << "cannot delete the scratch entry " << dn_ << ": " << result;
}

// The cn is listed as an attribute and also forms the RDN, escaped there by dnValue(). A cn in
// extra adds a second value and does not replace the first.
ScratchEntry ScratchEntry::person(const std::string& cn, const Attributes& extra, const Directory& directory) {
    Attributes attributes = {{"objectClass", "top"},
                             {"objectClass", "person"},
                             {"objectClass", "organizationalPerson"},
                             {"objectClass", "inetOrgPerson"},
                             {"cn", cn}};
    // The person class requires sn, so one is derived if extra has none in any letter case:
    // "Scratch 4711-3" gives "4711-3", and a cn without a blank is used whole.
    bool hasSn = false;
    for (const auto& [name, value] : extra)
        hasSn = hasSn || equalsIgnoringCase(name, "sn");
    if (!hasSn) {
        std::size_t blank = cn.find_last_of(' ');
        attributes.emplace_back("sn", blank == std::string::npos ? cn : cn.substr(blank + 1));
    }
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    return ScratchEntry("cn=" + dnValue(cn) + "," + Directory::peopleBase, attributes, directory);
}

std::string uniqueName(const std::string& prefix) {
    // The process id separates test programs running in parallel, the counter separates calls
    // within one. It is atomic so that threads do not get the same number.
    static std::atomic<unsigned> counter{0};
    return prefix + " " + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// "Roe, Jane" becomes "Roe\, Jane", while the "#" in "a#b" is left alone because only a leading
// one is special.
std::string dnValue(const std::string& value) {
    std::string escaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        bool special = std::string(",+\"\\<>;").find(c) != std::string::npos;
        // A value of one blank is both first and last, yet gets a single backslash.
        bool edge = (i == 0 && (c == ' ' || c == '#')) || (i + 1 == value.size() && c == ' ');
        if (special || edge)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string ldifLine(const std::string& name, const std::string& value) {
    if (safeLdifValue(value))
        return name + ": " + value;
    return name + ":: " + base64Encode(value);
}

std::string ldifEntry(const std::string& dn, const Attributes& attributes) {
    std::string text = ldifLine("dn", dn) + "\n";
    for (const auto& [name, value] : attributes)
        text += ldifLine(name, value) + "\n";
    // The empty line ends the record, so several results can be joined into one input for add().
    return text + "\n";
}

// Works one line behind: a line is complete only once the next one turns out not to continue it,
// so logical holds it until then. Empty lines do not close an entry; the next dn line does.
std::vector<Entry> parseLdif(const std::string& text) {
    std::vector<Entry> entries;
    std::istringstream in(text);
    std::string line, logical;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A leading blank marks a folded line: "cn: Ja" followed by " ne" becomes "cn: Jane".
        // Folded comments are joined as well, so the "#" test drops them whole.
        if (!line.empty() && line[0] == ' ') {
            logical += line.substr(1);
            continue;
        }
        if (!logical.empty() && logical[0] != '#')
            addLine(entries, logical);
        logical = line;
    }
    // The loop stores a line only when another follows, so text that does not end in an empty line
    // still has its last one pending here.
    if (!logical.empty() && logical[0] != '#')
        addLine(entries, logical);
    return entries;
}

} // namespace quorlex::test
