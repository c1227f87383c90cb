/*
 * Carries the outcome of a change from the request that made it to the page that shows it, in one
 * of two ways. storeChangeRecord writes a file named by a random token and loadChangeRecord reads
 * it back; signChangeResult puts the record's text into the token itself, which openChangeResult
 * checks against the shared key. Both ways go through serialise and parse, so the line names must
 * agree in those two, and one age limit bounds both.
 */
#include "html5/ChangeRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "text/ErrorLog.h"
#include <gnutls/crypto.h>

#include "text/ErrorLog.h"
#include "text/PlainText.h"
#include "text/RandomHex.h"
#include "text/UrlCoding.h"
#include "config/DomainSettings.h"

namespace html5 {

namespace {

constexpr std::time_t kKeptSeconds = 3600;
constexpr std::size_t kTokenBytes = 16;

const char* kindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Updated: return "updated";
    case ChangeKind::Added: return "added";
    case ChangeKind::Deleted: return "deleted";
    }
    return "updated";
}

// Compares against kindName so that writing and reading share one spelling; a new kind must also
// join this list, or its records cannot be read back.
std::optional<ChangeKind> kindOf(const std::string& name)
{
    for (ChangeKind kind : {ChangeKind::Updated, ChangeKind::Added, ChangeKind::Deleted}) {
        if (name == kindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// Reads errno, so it must be called before anything else can overwrite it.
void logFailure(const std::string& what, const std::string& path)
{
    errorlog::write("quorlex: " + what + " " + path + ": " + std::strerror(errno));
}

// The folder exists (made now when missing), is no link, belongs to this
// user and is closed to everybody else.
bool usableDirectory(const std::string& path)
{
    // A folder that exists already goes on to the checks below, since another user may have made
    // it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        logFailure("cannot create the change record folder", path);
        return false;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        logFailure("cannot examine the change record folder", path);
        return false;
    }
    // lstat reports a link as itself, so a link to a folder fails S_ISDIR. The mask 077 covers
    // every group and other permission: 0700 passes, 0750 does not.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        errorlog::write("quorlex: the change record folder " + path +
                        " must be a folder of the program's user that no one else may open");
        return false;
    }
    return true;
}

// Runs at each store, so no separate clean-up job is needed. Failures stay silent because
// loadChangeRecord checks the age itself.
void removeExpired(const std::string& directory)
{
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* item = ::readdir(folder)) {
        const std::string name = item->d_name;
        // Only names with the form of a token are candidates, which spares "." and ".." and
        // whatever else lies in the folder.
        if (!isToken(name)) {
            continue;
        }
        const std::string path = directory + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && now - status.st_mtime > kKeptSeconds) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(folder);
}

std::optional<std::string> newToken() { return randomHex(kTokenBytes); }

// One "name=value" line per item, the value URL-encoded so that any bytes
// keep to their line.
std::string serialise(const ChangeRecord& record)
{
    auto line = [](const std::string& name, const std::string& value) {
        return name + "=" + urlEncode(value) + "\n";
    };
    std::string text = line("domain", record.domain) + line("kind", kindName(record.kind)) +
                       line("dn", record.dn) + line("key", record.key) +
                       line("trigger", record.trigger == TriggerRun::Ran ? "ran" : record.trigger == TriggerRun::Failed ? "failed" : "");
    // Each label comes directly before its value, because parse gives a value to the last label it
    // has read.
    for (const auto& [label, value] : record.fields) {
        text += line("label", label) + (record.valuesKept ? line("value", value) : std::string());
    }
    return text;
}

constexpr std::size_t kLargestKeyFile = 64 * 1024;
// Keeps the whole link within what every browser and server takes.
constexpr std::size_t kLargestSignedText = 2048;
// Hosts whose clocks differ by this much still accept each other's results.
constexpr std::time_t kClockSkewSeconds = 300;

const char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes become four characters; one or two bytes left over become two or three, without
// padding. The single byte "M" (0x4D) gives "TQ": its upper six bits are 19, the other two, filled
// up with zeros, are 16.
std::string base64Url(const std::string& bytes)
{
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) {
            text += kBase64Url[(n >> shift) & 63];
        }
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) {
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        text += kBase64Url[(n >> 18) & 63];
        text += kBase64Url[(n >> 12) & 63];
        if (left == 2) {
            text += kBase64Url[(n >> 6) & 63];
        }
    }
    return text;
}

// Nothing for a text that is no unpadded base64url.
std::optional<std::string> fromBase64Url(const std::string& text)
{
    // A single character left over carries six bits, too few for a byte, so no encoder produces
    // this length.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string bytes;
    unsigned n = 0;
    int bits = 0;
    for (char c : text) {
        // strchr would find the terminating NUL of the alphabet, so a NUL in the text is sorted
        // out first.
        const char* at = c == '\0' ? nullptr : std::strchr(kBase64Url, c);
        if (at == nullptr) {
            return std::nullopt;
        }
        n = n << 6 | static_cast<unsigned>(at - kBase64Url);
        bits += 6;
        // Counts the bits not yet written: over four characters it goes 6, 12 to 4, 10 to 2, 8 to
        // 0, which yields three bytes. Older bits remain in n, and the mask cuts them off.
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((n >> bits) & 0xff);
        }
    }
    return bytes;
}

std::string signatureOf(const std::string& key, const std::string& text)
{
    unsigned char digest[32] = {};
    gnutls_hmac_fast(GNUTLS_MAC_SHA256, key.data(), key.size(), text.data(), text.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// Takes as long for every pair of equal length, whatever bytes differ.
bool sameBytes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Differences are only collected; stopping at the first one would let the time taken show
        // how many leading bytes match.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// Reads what serialise wrote. Unknown names are skipped and absent ones keep the record's
// defaults, but a line without "=" or an unknown kind rejects the whole text. The time line counts
// only when the caller passes a place for it.
std::optional<ChangeRecord> parse(std::istream& in, std::time_t* time = nullptr)
{
    ChangeRecord record;
    bool kindSeen = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return std::nullopt;
        }
        const std::string name = line.substr(0, equals);
        const std::string value = urlDecode(line.substr(equals + 1).c_str());
        if (name == "domain") {
            record.domain = value;
        } else if (name == "kind") {
            const std::optional<ChangeKind> kind = kindOf(value);
            if (!kind) {
                return std::nullopt;
            }
            record.kind = *kind;
            kindSeen = true;
        } else if (name == "dn") {
            record.dn = value;
        } else if (name == "key") {
            record.key = value;
        } else if (name == "trigger") {
            record.trigger = value == "ran" ? TriggerRun::Ran : value == "failed" ? TriggerRun::Failed : TriggerRun::None;
        } else if (name == "label") {
            // Opens a field with an empty value, which remains so when no value line follows, as
            // in a signed result.
            record.fields.emplace_back(value, std::string());
        } else if (name == "value" && !record.fields.empty()) {
            record.fields.back().second = value;
        } else if (name == "time" && time != nullptr) {
            *time = static_cast<std::time_t>(std::strtoll(value.c_str(), nullptr, 10));
        }
    }
    // serialise writes a kind every time, so a text without one, such as an empty file, is no
    // record.
    if (!kindSeen) {
        return std::nullopt;
    }
    return record;
}

} // namespace

std::string changeRecordDirectory(const DomainSettings& settings)
{
    if (!settings.getChangeRecordDirectory().empty()) {
        return settings.getChangeRecordDirectory();
    }
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as it would depend on the working directory. The request
    // that stores and the one that loads must see the same TMPDIR, or the record is not found.
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/quorlex-changes-" + std::to_string(::geteuid());
}

// Guards the joining of a token to the folder's path: no slash or dot gets through. Upper-case
// digits fail too, so newToken must deliver lower-case ones.
bool isToken(const std::string& text)
{
    if (text.size() != kTokenBytes * 2) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> storeChangeRecord(const DomainSettings& settings, const ChangeRecord& record)
{
    const std::string directory = changeRecordDirectory(settings);
    if (!usableDirectory(directory)) {
        return std::nullopt;
    }
    removeExpired(directory);
    const std::optional<std::string> token = newToken();
    if (!token) {
        errorlog::write("quorlex: no random bytes for a change record token");
        return std::nullopt;
    }
    const std::string path = directory + "/" + *token;
    // O_EXCL makes an existing name an error, so no earlier record is overwritten; mode 0600 keeps
    // the file to this user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        logFailure("cannot write the change record", path);
        return std::nullopt;
    }
    const std::string text = serialise(record);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Logged before close and unlink, which may change errno. The unlink then leaves no
            // half-written record behind.
            logFailure("cannot write the change record", path);
            ::close(fd);
            ::unlink(path.c_str());
            return std::nullopt;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return token;
}

std::optional<ChangeRecord> loadChangeRecord(const DomainSettings& settings, const std::string& token)
{
    if (!isToken(token)) {
        return std::nullopt;
    }
    const std::string path = changeRecordDirectory(settings) + "/" + token;
    struct stat status {};
    // The age is checked here as well, because expired files are removed only when another record
    // is stored. A record written at 10:00:00 is still shown at 11:00:00 and refused a second
    // later.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        std::time(nullptr) - status.st_mtime > kKeptSeconds) {
        return std::nullopt;
    }
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    return parse(file);
}

namespace {

// The file's bytes (up to a bound) or the system's reason.
ResultKey readKeyFile(const std::string& path)
{
    ResultKey key;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        key.problem = std::strerror(errno);
        return key;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            key.problem = std::strerror(errno);
            break;
        }
        // The bound is tested before appending, so the key can pass it by up to one buffer; what
        // follows in the file is not read.
        if (got == 0 || key.bytes.size() > kLargestKeyFile) {
            break;
        }
        key.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return key;
}

} // namespace

ResultKey readResultKey(const DomainSettings& settings)
{
    const std::string shown = withVisibleControls(settings.getChangeResultKeyFile());
    ResultKey key = readKeyFile(settings.getChangeResultKeyFile());
    if (!key.problem.empty()) {
        key.problem = "ChangeResultKeyFile " + shown + " cannot be read: " + key.problem;
    } else if (key.bytes.size() < kMinimumResultKeyBytes) {
        key.problem = "ChangeResultKeyFile " + shown + " holds " + std::to_string(key.bytes.size()) +
                      " bytes; it must hold at least " + std::to_string(kMinimumResultKeyBytes) +
                      " random bytes, the same on every host";
    }
    // From here exactly one of the two is filled: a key of sufficient length or a problem. Bytes
    // read before a failure are dropped.
    if (!key.problem.empty()) {
        key.bytes.clear();
        errorlog::write("quorlex: " + key.problem);
    }
    return key;
}

std::optional<std::string> signChangeResult(const std::string& key, const ChangeRecord& record)
{
    ChangeRecord names = record;
    names.valuesKept = false;
    // The time is part of the signed text, so it cannot be altered without breaking the signature.
    const std::string text = serialise(names) + "time=" + std::to_string(std::time(nullptr)) + "\n";
    // Measured before encoding: 2048 bytes become 2731 characters, and with the dot and the 43 of
    // the signature the token has 2775, well below the 4096 that openChangeResult takes.
    if (text.size() > kLargestSignedText) {
        return std::nullopt;
    }
    return base64Url(text) + "." + base64Url(signatureOf(key, text));
}

// The result starts as Malformed, which the early returns rely on. The signature is checked before
// parsing, so parse sees only text that was signed with this key.
OpenedResult openChangeResult(const std::string& key, const std::string& token)
{
    OpenedResult opened;
    // The base64url alphabet has no dot, so the first one ends the text; a second would make the
    // signature undecodable.
    const std::size_t dot = token.find('.');
    if (dot == std::string::npos || token.size() > kLargestSignedText * 2) {
        return opened;
    }
    const std::optional<std::string> text = fromBase64Url(token.substr(0, dot));
    const std::optional<std::string> signature = fromBase64Url(token.substr(dot + 1));
    if (!text || !signature) {
        return opened;
    }
    if (!sameBytes(*signature, signatureOf(key, *text))) {
        opened.check = SignedResultCheck::Forged;
        return opened;
    }
    std::istringstream in(*text);
    // Without a time line this stays 0, which the age check below treats as long expired.
    std::time_t signedAt = 0;
    std::optional<ChangeRecord> record = parse(in, &signedAt);
    if (!record) {
        return opened;
    }
    const std::time_t now = std::time(nullptr);
    // A host whose clock runs 200 seconds ahead signs a time in this host's future, which is
    // accepted; 301 seconds ahead is not.
    if (now - signedAt > kKeptSeconds || signedAt - now > kClockSkewSeconds) {
        opened.check = SignedResultCheck::Expired;
        return opened;
    }
    // parse leaves this true; the page could then take the empty values for removed attributes.
    record->valuesKept = false;
    opened.check = SignedResultCheck::Valid;
    opened.record = std::move(*record);
    return opened;
}

} // namespace html5
