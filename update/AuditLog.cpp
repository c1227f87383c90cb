/*
 * Collects the facts of one attempted change in an object and writes them as a single JSON line
 * when that object is destroyed. The setters only store values, and a later one replaces an
 * earlier one, so the line shows the last state reached. The destructor picks the target from the
 * domain's settings: nothing, syslog or a file. The object keeps a reference to the request and
 * reads it at the end, so the request must outlive it.
 */
#include "update/AuditLog.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "directory/Ldap.h"
#include "render/Page.h"
#include "text/ErrorLog.h"
#include "text/Json.h"

namespace {

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Opened anew for every line, so that a log moved away by rotation is
// followed at once; O_APPEND and one write keep lines of concurrent
// requests whole and apart.
void appendLine(const std::string& path, const std::string& line)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        errorlog::writeSystemFailure("quorlex: the audit log " + path + " cannot be opened", errno);
        return;
    }
    const ssize_t written = ::write(fd, line.data(), line.size());
    if (written != static_cast<ssize_t>(line.size())) {
        errorlog::write("quorlex: the audit log " + path + " could not take a whole line\n");
    }
    ::close(fd);
}

void logToSyslog(const std::string& line)
{
    openlog("quorlex", LOG_PID, LOG_AUTHPRIV);
    // The length leaves out the line feed that line() appends. The fixed format keeps percent
    // signs in the data from being read as conversions.
    syslog(LOG_AUTHPRIV | LOG_NOTICE, "%.*s", static_cast<int>(line.size() - 1), line.c_str());
    closelog();
}

} // namespace

ChangeAudit::ChangeAudit(const Page& request, const char* action, std::string entryDn)
    : request_(request), action_(action), entryDn_(std::move(entryDn))
{
}

void ChangeAudit::result(int code)
{
    code_ = code;
    text_ = ldap_err2string(code);
}

void ChangeAudit::stopped(std::string why)
{
    // An empty code is written as null, even if a result was stored before.
    code_.reset();
    text_ = std::move(why);
}

std::string ChangeAudit::line() const
{
    std::string names;
    for (const std::string& name : attributes_) {
        names += (names.empty() ? "" : ",") + json::string(name);
    }
    // The action goes in without json::string, so it must be a plain word that needs no escaping.
    return "{\"time\":\"" + utcNow() + "\",\"domain\":" + json::string(request_.domain) +
           ",\"action\":\"" + action_ + "\",\"identity\":" + json::string(identity_) +
           ",\"entry\":" + json::string(entryDn_) + ",\"attributes\":[" + names + "],\"result\":{\"code\":" +
           (code_ ? std::to_string(*code_) : std::string("null")) + ",\"text\":" + json::string(text_) +
           "},\"client\":" + json::string(request_.remoteAddress()) + ",\"request\":" + json::string(request_.id) + "}\n";
}

ChangeAudit::~ChangeAudit()
{
    const std::string& target = request_.settings.getAuditLog();
    if (target.empty()) {
        return;
    }
    if (target == "syslog") {
        logToSyslog(line());
    } else {
        // A target other than "syslog" is taken as a file path.
        appendLine(target, line());
    }
}
