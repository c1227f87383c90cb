// The audit log: one line for every attempt to change the directory
// (update, addition, deletion), made, refused or failed, on every page
// type, when the domain names an AuditLog. A line is a JSON object:
//
//   {"time":"2024-05-01T09:30:00Z","domain":"phonebook","action":"update",
//    "identity":"cn=admin,dc=example,dc=com","entry":"cn=Olivia Hart,...",
//    "attributes":["mail","mobile"],"result":{"code":0,"text":"Success"},
//    "client":"192.0.2.7","request":"5f0c..."}
//
// "code" is the directory's result code, null when the directory was not
// asked (a missing password, nothing to change). The identity is the bind
// DN; no password ever reaches the log.
#pragma once

#include <optional>
#include <string>
#include <vector>

class Page;

class ChangeAudit {
public:
    // action: "update", "addition" or "deletion".
    ChangeAudit(const Page& request, const char* action, std::string entryDn);
    // Writes the line: each attempt is logged on whatever path it ends.
    ~ChangeAudit();
    ChangeAudit(const ChangeAudit&) = delete;
    ChangeAudit& operator=(const ChangeAudit&) = delete;

    void identity(std::string bindDn) { identity_ = std::move(bindDn); }
    void entry(std::string dn) { entryDn_ = std::move(dn); }
    void attributes(std::vector<std::string> names) { attributes_ = std::move(names); }
    // The directory's answer (also a bind's or a connection's).
    void result(int code);
    // Stopped before the directory was asked, and why.
    void stopped(std::string why);

    // The line as it is written, new line included.
    std::string line() const;

private:
    const Page& request_;
    const char* action_;
    std::string identity_;
    std::string entryDn_;
    std::vector<std::string> attributes_;
    std::optional<int> code_;
    std::string text_ = "stopped before the directory was asked";
};
