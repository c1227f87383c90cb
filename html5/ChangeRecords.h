// What a change did, kept on the server for its result page. A change
// (update, addition, deletion) stores its record under a new random token
// and answers with a redirect to the result page that names the token; the
// result page shows the record as often as it is reloaded and never
// changes anything. The client only ever holds the token: it cannot make a
// page claim a change that did not happen, and a token it guesses names no
// record. Records are removed an hour after they were written.
//
// With ChangeResultKeyFile no host keeps anything: the redirect carries the
// result itself (without the new values), signed with HMAC-SHA-256 under a
// key that every web host shares, so that any of them shows it and none
// shows a result that no host signed or that is older than an hour.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DomainSettings;

namespace html5 {

enum class ChangeKind { Updated, Added, Deleted };

// What became of the trigger script after an update.
enum class TriggerRun { None, Ran, Failed };

struct ChangeRecord {
    std::string domain;
    ChangeKind kind = ChangeKind::Updated;
    std::string dn;
    std::string key; // the entry's key, for the link back (empty after a deletion)
    // label and new value of each changed field, in field order; an empty
    // value means the attribute was removed
    std::vector<std::pair<std::string, std::string>> fields;
    TriggerRun trigger = TriggerRun::None;
    // False for a signed result: the fields hold the changed fields' labels
    // and no values.
    bool valuesKept = true;
};

// The folder the records go to: ChangeRecordDirectory, else
// "quorlex-changes-" and the user id below TMPDIR (or /tmp).
std::string changeRecordDirectory(const DomainSettings& settings);

// Stores the record and returns its token (32 hexadecimal digits); nothing
// when the folder cannot be made or written, after a line on standard error.
std::optional<std::string> storeChangeRecord(const DomainSettings& settings, const ChangeRecord& record);

// True for a text that has the form of a token.
bool isToken(const std::string& text);

// The record of the token, when it is kept; nothing otherwise.
std::optional<ChangeRecord> loadChangeRecord(const DomainSettings& settings, const std::string& token);

// The fewest bytes ChangeResultKeyFile must hold to serve as a key.
constexpr std::size_t kMinimumResultKeyBytes = 32;

// The key of ChangeResultKeyFile, or the message (for the page and the
// log) that says why the file cannot serve.
struct ResultKey {
    std::string bytes;
    std::string problem;
};
ResultKey readResultKey(const DomainSettings& settings);

// The signed result for the redirect: base64url text, a dot, base64url
// signature; nothing when the result is too long for a link.
std::optional<std::string> signChangeResult(const std::string& key, const ChangeRecord& record);

enum class SignedResultCheck { Valid, Malformed, Forged, Expired };

struct OpenedResult {
    SignedResultCheck check = SignedResultCheck::Malformed;
    ChangeRecord record;
};
// Checks the token's form, signature and age (at most an hour).
OpenedResult openChangeResult(const std::string& key, const std::string& token);

} // namespace html5
