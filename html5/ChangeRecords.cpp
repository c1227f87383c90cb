#include "html5/ChangeRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "cgi/ErrorLog.h"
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

std::optional<ChangeKind> kindOf(const std::string& name)
{
    for (ChangeKind kind : {ChangeKind::Updated, ChangeKind::Added, ChangeKind::Deleted}) {
        if (name == kindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

void logFailure(const std::string& what, const std::string& path)
{
    errorlog::write("quorlex: " + what + " " + path + ": " + std::strerror(errno));
}

// The folder exists (made now when missing), is no link, belongs to this
// user and is closed to everybody else.
bool usableDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        logFailure("cannot create the change record folder", path);
        return false;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        logFailure("cannot examine the change record folder", path);
        return false;
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        errorlog::write("quorlex: the change record folder " + path +
                        " must be a folder of the program's user that no one else may open");
        return false;
    }
    return true;
}

void removeExpired(const std::string& directory)
{
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* item = ::readdir(folder)) {
        const std::string name = item->d_name;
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

std::optional<std::string> newToken()
{
    unsigned char bytes[kTokenBytes];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* const hex = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 15];
    }
    return token;
}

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
    for (const auto& [label, value] : record.fields) {
        text += line("label", label) + line("value", value);
    }
    return text;
}

std::optional<ChangeRecord> parse(std::istream& in)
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
            record.fields.emplace_back(value, std::string());
        } else if (name == "value" && !record.fields.empty()) {
            record.fields.back().second = value;
        }
    }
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
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    return base + "/quorlex-changes-" + std::to_string(::geteuid());
}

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

} // namespace html5
