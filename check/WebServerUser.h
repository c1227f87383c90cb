// The user quorlex.cgi runs as: the web server's. quorlex-check usually runs
// as root, who reads every file, so it judges the files the program opens
// by that user's permissions instead of its own.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace check {

struct WebServerUser {
    std::string name;
    uid_t uid = 0;
    std::vector<gid_t> groups;  // the primary group first

    // The account of that name, or nothing when the system has none.
    static std::optional<WebServerUser> named(const std::string& name);
    // The user the installed web server runs as (Apache's, then lighttpd's,
    // then nginx's configuration), else www-data, else the caller.
    static std::string installedName();

    // Empty when the user can open the file for `mode` (R_OK or X_OK),
    // reaching it through every folder on the way; otherwise why not ("it
    // is mode 0600, owned by root:root", a system error's text).
    std::string deniedAccess(const std::string& path, int mode) const;
};

} // namespace check
