/*
 * Finds the web server's account and works out from ownership and mode bits whether that account
 * could open a file, without switching to it. A user is built from the system's account and group
 * databases, and its uid and groups are then compared with what stat reports. The stat calls
 * themselves run with the caller's rights.
 */
#include "check/WebServerUser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace check {

namespace {

// The first match of `pattern`'s group 1 in the file, or empty.
std::string firstMatch(const char* path, const char* pattern)
{
    std::ifstream file(path);
    const std::regex wanted(pattern);
    std::smatch match;
    // A file that cannot be opened yields no lines and ends as an empty result, so a server that
    // is not installed needs no separate test.
    for (std::string line; std::getline(file, line);) {
        if (std::regex_search(line, match, wanted)) {
            return match[1];
        }
    }
    return std::string();
}

std::string octal(mode_t mode)
{
    char text[8];
    // The mask drops the file type bits: a regular file's 0100600 is written as "0600".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string ownerOf(const struct stat& status)
{
    const passwd* owner = getpwuid(status.st_uid);
    const group* group = getgrgid(status.st_gid);
    return (owner != nullptr ? owner->pw_name : std::to_string(status.st_uid)) + ":" +
           (group != nullptr ? group->gr_name : std::to_string(status.st_gid));
}

} // namespace

std::optional<WebServerUser> WebServerUser::named(const std::string& name)
{
    const passwd* account = getpwnam(name.c_str());
    if (account == nullptr) {
        return std::nullopt;
    }
    WebServerUser user{name, account->pw_uid, {}};
    int count = 64;
    user.groups.resize(count);
    // With more than 64 groups the call fails but stores the number needed in count, so the second
    // call has room for them all.
    if (getgrouplist(name.c_str(), account->pw_gid, user.groups.data(), &count) < 0) {
        user.groups.resize(count);
        getgrouplist(name.c_str(), account->pw_gid, user.groups.data(), &count);
    }
    user.groups.resize(count);
    // Puts the primary group in front whatever order the system used. It may then appear twice,
    // which does not matter to the lookup in deniedAccess.
    user.groups.insert(user.groups.begin(), account->pw_gid);
    return user;
}

std::string WebServerUser::installedName()
{
    const std::pair<const char*, const char*> configurations[] = {
        {"/etc/apache2/envvars", R"(^\s*export\s+APACHE_RUN_USER=["']?([^"'\s]+))"},
        {"/etc/lighttpd/lighttpd.conf", R"(^\s*server\.username\s*=\s*"([^"]+)\")"},
        {"/etc/nginx/nginx.conf", R"(^\s*user\s+([^\s;]+))"},
    };
    for (const auto& [path, pattern] : configurations) {
        const std::string name = firstMatch(path, pattern);
        // A configured name without an account is passed over, and the next configuration gets its
        // turn.
        if (!name.empty() && getpwnam(name.c_str()) != nullptr) {
            return name;
        }
    }
    if (getpwnam("www-data") != nullptr) {
        return "www-data";
    }
    const passwd* self = getpwuid(geteuid());
    return self != nullptr ? self->pw_name : std::string();
}

std::string WebServerUser::deniedAccess(const std::string& path, int mode) const
{
    // The same bits the kernel consults (access control lists aside): the
    // owner's, else a group's, else everyone's; root passes all but a
    // program without any execute bit.
    const auto allowed = [this](const struct stat& status, int wanted) {
        // Exactly one class of bits decides: an owner shut out by mode 0077 gains nothing from the
        // bits for others. For a member of the file's group, reading mode 0640 gives shift 3 and
        // bit 040, which is set.
        const mode_t shift = status.st_uid == uid ? 6
                             : std::find(groups.begin(), groups.end(), status.st_gid) != groups.end() ? 3
                                                                                                        : 0;
        const mode_t bit = (wanted == X_OK ? 1 : 4) << shift;
        if (uid == 0) {
            return wanted != X_OK || S_ISDIR(status.st_mode) || (status.st_mode & 0111) != 0;
        }
        return (status.st_mode & bit) != 0;
    };
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::strerror(errno);
    }
    // The folders above a relative path count too, so it is completed with the working directory
    // before the walk.
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char here[4096];
        absolute = std::string(getcwd(here, sizeof here) != nullptr ? here : ".") + "/" + path;
    }
    // Starting at index 1 skips the root folder, and the last component has no slash after it:
    // "/etc/quorlex.conf" tests only "/etc". Each folder needs the execute bit, which is the right
    // to pass through it.
    for (std::size_t slash = absolute.find('/', 1); slash != std::string::npos; slash = absolute.find('/', slash + 1)) {
        const std::string folder = absolute.substr(0, slash);
        struct stat folderStatus {};
        if (stat(folder.c_str(), &folderStatus) == 0 && !allowed(folderStatus, X_OK)) {
            return "the folder " + folder + " is mode " + octal(folderStatus.st_mode) + ", owned by " +
                   ownerOf(folderStatus);
        }
    }
    if (!allowed(status, mode)) {
        return "it is mode " + octal(status.st_mode) + ", owned by " + ownerOf(status);
    }
    return std::string();
}

} // namespace check
