#include "directory/DirectorySession.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "config/DomainSettings.h"
#include "directory/LdapReport.h"
#include "text/Markup.h"
#include "text/PlainText.h"
#include "directory/SaslPlugins.h"

namespace {

// Bounds of a wait when neither the domain nor the library's own
// configuration (ldap.conf) sets one, in seconds.
constexpr int kConnectSeconds = 10;
constexpr int kOperationSeconds = 30;

// The referred servers one change tries at most.
constexpr int kReferredServersTried = 3;

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> list;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) {
                list.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return list;
}

// The scheme of a URI in lower case ("ldaps"), empty without "://".
std::string schemeOf(const std::string& uri)
{
    const std::size_t end = uri.find("://");
    return asciiLowerCase(end == std::string::npos ? std::string() : uri.substr(0, end));
}

int requireCertLevel(const std::string& name)
{
    static const std::pair<const char*, int> levels[] = {
        {"never", LDAP_OPT_X_TLS_NEVER}, {"allow", LDAP_OPT_X_TLS_ALLOW}, {"try", LDAP_OPT_X_TLS_TRY},
        {"demand", LDAP_OPT_X_TLS_DEMAND}, {"hard", LDAP_OPT_X_TLS_HARD},
    };
    for (const auto& [text, level] : levels) {
        if (strcasecmp(name.c_str(), text) == 0) {
            return level;
        }
    }
    return -1;
}

// A server as a referral is compared with the configured ones: host in
// lower case and port, the scheme's default port when none is given (an
// ldapi:// socket path as host, port 0).
struct ServerAddress {
    std::string host;
    int port = 0;
    bool operator==(const ServerAddress& other) const { return host == other.host && port == other.port; }
};

int defaultPort(const std::string& scheme)
{
    if (scheme == "ldaps") {
        return LDAPS_PORT;
    }
    return scheme == "ldapi" ? 0 : LDAP_PORT;
}

// "host", "host:port", "[v6]" or "[v6]:port"; the fallback port without one.
std::optional<ServerAddress> hostAndPort(const std::string& text, int fallbackPort)
{
    std::string host = text;
    std::string port;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                return std::nullopt;
            }
            port = text.substr(close + 2);
        }
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos && text.find(':') == colon) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    ServerAddress address{asciiLowerCase(host), fallbackPort};
    if (!port.empty()) {
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        address.port = std::stoi(port);
    }
    return address;
}

// The server an LDAP URL names; none for a URL the library cannot read.
std::optional<ServerAddress> urlAddress(const std::string& uri)
{
    LDAPURLDesc* parsed = nullptr;
    if (ldap_url_parse(uri.c_str(), &parsed) != LDAP_URL_SUCCESS) {
        return std::nullopt;
    }
    const std::string scheme = schemeOf(uri);
    ServerAddress address{asciiLowerCase(parsed->lud_host != nullptr ? parsed->lud_host : ""),
                          parsed->lud_port > 0 && scheme != "ldapi" ? parsed->lud_port : defaultPort(scheme)};
    ldap_free_urldesc(parsed);
    return address;
}

// The servers the administrator named for the domain: its own (LdapUri,
// else LdapServer with LdapPort) and LdapReferralHosts.
std::vector<ServerAddress> namedServers(const DomainSettings& settings, const std::string& referralScheme)
{
    std::vector<ServerAddress> named;
    const std::vector<std::string> uris = words(settings.getLdapUri());
    for (const std::string& uri : uris) {
        if (const std::optional<ServerAddress> address = urlAddress(uri)) {
            named.push_back(*address);
        }
    }
    if (uris.empty()) {
        for (const std::string& host : words(settings.getLdapServer())) {
            if (const std::optional<ServerAddress> address = hostAndPort(host, settings.getLdapPort())) {
                named.push_back(*address);
            }
        }
    }
    for (const std::string& host : words(settings.getLdapReferralHosts())) {
        if (const std::optional<ServerAddress> address = hostAndPort(host, defaultPort(referralScheme))) {
            named.push_back(*address);
        }
    }
    return named;
}

// Whether the transport of a referral is as strong as the domain's own:
// with StartTLS an ldap:// server is reached with StartTLS too, and a
// domain that reaches its servers with ldaps:// only follows ldaps://
// referrals.
bool schemeAllowed(const DomainSettings& settings, const std::string& scheme, std::string& why)
{
    std::vector<std::string> configured;
    for (const std::string& own : words(settings.getLdapUri())) {
        configured.push_back(schemeOf(own));
    }
    if (configured.empty()) {
        configured.push_back("ldap");
    }
    bool ldapsOnly = true;
    bool ldapi = false;
    for (const std::string& own : configured) {
        ldapsOnly = ldapsOnly && own == "ldaps";
        ldapi = ldapi || own == "ldapi";
    }
    if (scheme == "ldaps") {
        return true;
    }
    if (scheme == "ldap") {
        if (ldapsOnly && !settings.getLdapStartTLS()) {
            why = "the domain reaches its servers with ldaps:// only";
            return false;
        }
        return true;
    }
    if (scheme == "ldapi" && ldapi) {
        return true;
    }
    why = "the domain does not use servers of this kind";
    return false;
}

// Whether a change may follow a referral to uri, and why not. The bind
// identity and password go only to a server the administrator named, in a
// way no weaker than the domain's own.
bool referralAllowed(const DomainSettings& settings, const std::string& uri, std::string& why)
{
    const std::optional<ServerAddress> address = urlAddress(uri);
    if (!address) {
        why = "not an LDAP URL";
        return false;
    }
    const std::string scheme = schemeOf(uri);
    if (!schemeAllowed(settings, scheme, why)) {
        return false;
    }
    for (const ServerAddress& named : namedServers(settings, scheme)) {
        if (named == *address) {
            return true;
        }
    }
    why = "the server is neither one of the domain's own nor named in LdapReferralHosts";
    return false;
}

// The server part of a referral URL: scheme, host and port, without the
// DN, which stays the one the user chose.
std::string serverPart(const std::string& uri)
{
    const std::size_t hosts = uri.find("://");
    return uri.substr(0, uri.find('/', hosts == std::string::npos ? 0 : hosts + 3));
}

std::string systemDiagnostic(const char* call) { return std::string(call) + ": " + std::strerror(errno) + "\n"; }

} // namespace

DirectorySession::DirectorySession(const DomainSettings& settings, SessionAction action, std::string server,
                                   NoteLog log)
    : settings(settings),
      action(action),
      server(settings.getLdapUri().empty() ? std::move(server) : settings.getLdapUri()),
      uris(settings.getLdapUri()),
      log(std::move(log))
{
}

DirectorySession::~DirectorySession() { close(); }

void DirectorySession::close()
{
    if (ldap != nullptr) {
        ldap_unbind_ext(ldap, nullptr, nullptr);
        ldap = nullptr;
    }
}

SessionFailure DirectorySession::failure(SessionFailure::Stage stage, int result, std::string diagnostic) const
{
    SessionFailure failed;
    failed.stage = stage;
    failed.result = result;
    failed.server = server;
    failed.diagnostic = std::move(diagnostic);
    return failed;
}

SessionFailure DirectorySession::optionFailure(const char* option) const
{
    SessionFailure failed = failure(SessionFailure::Stage::Option, LDAP_OTHER, systemDiagnostic("ldap_init"));
    failed.option = option;
    return failed;
}

// The connection failure with the reason the connection was not secured;
// the diagnostic names the failed call.
SessionFailure DirectorySession::transportFailure(const std::string& reason, const std::string& call) const
{
    int code = LDAP_SUCCESS;
    const bool coded = ldap != nullptr && ldap_get_option(ldap, LDAP_OPT_RESULT_CODE, &code) == LDAP_OPT_SUCCESS &&
                       code != LDAP_SUCCESS;
    SessionFailure failed = failure(SessionFailure::Stage::Transport, coded ? code : LDAP_OTHER,
                                    coded ? directory::ldapDiagnostic(ldap, call) : call + " failed\n");
    failed.reason = reason;
    return failed;
}

std::optional<SessionFailure> DirectorySession::createHandle()
{
    directory::skipSaslPlugins();
    if (uris.empty()) {
        ldap = ldap_init(server.c_str(), settings.getLdapPort());
        if (ldap == nullptr) {
            return failure(SessionFailure::Stage::Connection, LDAP_OTHER, systemDiagnostic("ldap_init"));
        }
        return std::nullopt;
    }
    const int result = ldap_initialize(&ldap, uris.c_str());
    if (result != LDAP_SUCCESS) {
        ldap = nullptr;
        return failure(SessionFailure::Stage::Connection, result,
                       std::string("ldap_initialize: ") + ldap_err2string(result) + " (" + std::to_string(result) +
                           ") for LdapUri \"" + withVisibleControls(uris) + "\"\n");
    }
    return std::nullopt;
}

// Keeps a bound the library's own configuration set, unless the domain
// sets one; without either, the fallback applies.
bool DirectorySession::boundWait(int option, int configured, int fallback) const
{
    if (configured <= 0) {
        timeval* inherited = nullptr;
        if (ldap_get_option(ldap, option, &inherited) == LDAP_OPT_SUCCESS && inherited != nullptr) {
            ldap_memfree(inherited);
            return true;
        }
    }
    const timeval bound{configured > 0 ? configured : fallback, 0};
    return ldap_set_option(ldap, option, &bound) == LDAP_OPT_SUCCESS;
}

std::optional<SessionFailure> DirectorySession::setOptions()
{
    if (action != SessionAction::Search && ldap_set_option(ldap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != 0) {
        return optionFailure("LDAP_OPT_REFERRALS");
    }
    const int version = LDAP_VERSION3;
    if (ldap_set_option(ldap, LDAP_OPT_PROTOCOL_VERSION, &version) != 0) {
        return optionFailure("LDAP_OPT_PROTOCOL_VERSION");
    }
    if (!boundWait(LDAP_OPT_NETWORK_TIMEOUT, settings.getLdapConnectTimeout(), kConnectSeconds)) {
        return optionFailure("LDAP_OPT_NETWORK_TIMEOUT");
    }
    if (!boundWait(LDAP_OPT_TIMEOUT, settings.getLdapOperationTimeout(), kOperationSeconds)) {
        return optionFailure("LDAP_OPT_TIMEOUT");
    }
    return std::nullopt;
}

// The domain's CA and certificate check, in a TLS context of this session
// only; without them the library's own configuration applies.
std::optional<SessionFailure> DirectorySession::applyTls()
{
    const std::string& caFile = settings.getLdapTLSCACertFile();
    const std::string& requireCert = settings.getLdapTLSRequireCert();
    if (caFile.empty() && requireCert.empty()) {
        return std::nullopt;
    }
    if (!caFile.empty() && ldap_set_option(ldap, LDAP_OPT_X_TLS_CACERTFILE, caFile.c_str()) != LDAP_OPT_SUCCESS) {
        return optionFailure("LDAP_OPT_X_TLS_CACERTFILE");
    }
    const int level = requireCert.empty() ? -1 : requireCertLevel(requireCert);
    if (!requireCert.empty() && level < 0) {
        log("LdapTLSRequireCert \"" + withVisibleControls(requireCert) +
            "\" is none of never, allow, try, demand, hard: the client library's own setting applies");
    }
    if (level >= 0 && ldap_set_option(ldap, LDAP_OPT_X_TLS_REQUIRE_CERT, &level) != LDAP_OPT_SUCCESS) {
        return optionFailure("LDAP_OPT_X_TLS_REQUIRE_CERT");
    }
    const int client = 0;
    if (ldap_set_option(ldap, LDAP_OPT_X_TLS_NEWCTX, &client) != LDAP_OPT_SUCCESS) {
        return transportFailure("The TLS settings could not be used: the CA certificate file of the "
                               "configuration could not be read.",
                               "ldap_set_option(LDAP_OPT_X_TLS_NEWCTX) with LdapTLSCACertFile \"" +
                                   withVisibleControls(caFile) + "\"");
    }
    return std::nullopt;
}

namespace {

// Why StartTLS failed, in the words a webmaster acts on: a result from the
// server means that it does not offer TLS; a connect error on the
// established connection is the TLS handshake.
std::string startTlsHint(int result)
{
    if (result > 0) {
        return " The server does not offer TLS.";
    }
    if (result == LDAP_CONNECT_ERROR) {
        return " The TLS handshake failed: the server's certificate must be signed by a CA that this site trusts.";
    }
    return "";
}

// The library reads each message of an answer in two reads, waiting on the
// socket before each: three system calls per entry. A read-ahead layer
// right above the socket (below TLS) takes what the socket holds in one
// read, and the library asks it whether data is waiting before it polls.
void readAhead(LDAP* ldap)
{
    Sockbuf* socket = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_SOCKBUF, &socket) != LDAP_OPT_SUCCESS || socket == nullptr ||
        ber_sockbuf_ctrl(socket, LBER_SB_OPT_HAS_IO, &ber_sockbuf_io_readahead) != 0) {
        return;
    }
    ber_sockbuf_add_io(socket, &ber_sockbuf_io_readahead, LBER_SBIOD_LEVEL_PROVIDER, nullptr);
}

} // namespace

// With ldaps:// or StartTLS the session connects at once, so that a
// refused certificate or a server without TLS ends it here, before any
// bind. StartTLS is never given up for a connection in clear.
std::optional<SessionFailure> DirectorySession::secureTransport()
{
    bool tlsUri = false;
    for (const std::string& uri : words(uris)) {
        tlsUri = tlsUri || schemeOf(uri) == "ldaps";
    }
    const bool startTls = settings.getLdapStartTLS();
    if (!startTls && !tlsUri) {
        return std::nullopt;
    }
    int result = ldap_connect(ldap);
    if (result != LDAP_SUCCESS) {
        return transportFailure(std::string("No TLS connection could be made: ") + ldap_err2string(result) +
                                   ". The server could not be reached, or the TLS handshake failed: the server's "
                                   "certificate must be signed by a CA that this site trusts.",
                               "ldap_connect");
    }
    if (!startTls || ldap_tls_inplace(ldap)) {
        return std::nullopt;
    }
    result = ldap_start_tls_s(ldap, nullptr, nullptr);
    if (result != LDAP_SUCCESS) {
        return transportFailure("StartTLS failed: " + resultText(result) + startTlsHint(result) +
                                   " Nothing was sent in clear.",
                               "ldap_start_tls");
    }
    return std::nullopt;
}

// The library's text for the result and, in parentheses, what the server
// said about it, escaped for the page.
std::string DirectorySession::resultText(int result) const
{
    std::string text = ldap_err2string(result);
    char* said = nullptr;
    if (ldap_get_option(ldap, LDAP_OPT_DIAGNOSTIC_MESSAGE, &said) == LDAP_OPT_SUCCESS && said != nullptr) {
        const std::string message = said;
        ldap_memfree(said);
        if (!message.empty() && message != "(unknown error code)") {
            text += " (" + markup::text(message) + ")";
        }
    }
    return text + ".";
}

std::optional<SessionFailure> DirectorySession::connect()
{
    close();
    std::optional<SessionFailure> failed = createHandle();
    if (failed) {
        return failed;
    }
    failed = setOptions();
    if (!failed) {
        failed = applyTls();
    }
    if (!failed) {
        failed = secureTransport();
    }
    if (failed) {
        close();
    }
    return failed;
}

std::optional<SessionFailure> DirectorySession::bind(const char* dn, const char* password)
{
    berval credentials{0, const_cast<char*>("")};
    if (password != nullptr) {
        credentials.bv_val = const_cast<char*>(password);
        credentials.bv_len = std::strlen(password);
    }
    const int result = ldap_sasl_bind_s(ldap, dn, LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
    if (result != LDAP_SUCCESS) {
        return failure(SessionFailure::Stage::Bind, result, directory::ldapDiagnostic(ldap, "ldap_bind"));
    }
    // Between two messages (the bind's answer is read whole) the layer
    // can go in without a byte in flight.
    readAhead(ldap);
    boundDn = dn == nullptr ? std::nullopt : std::optional<std::string>(dn);
    boundPassword = password == nullptr ? std::nullopt : std::optional<std::string>(password);
    return std::nullopt;
}

std::string DirectorySession::diagnostic(const std::string& call) const { return directory::ldapDiagnostic(ldap, call); }

std::optional<SessionFailure> DirectorySession::open(const char* dn, const char* password)
{
    std::optional<SessionFailure> failed = connect();
    return failed ? failed : bind(dn, password);
}

// The result of the change with that message id; the referrals it names
// go to referrals. A wait that runs out abandons the operation and gives
// LDAP_TIMEOUT.
int DirectorySession::waitForChange(int messageId, std::vector<std::string>* referrals)
{
    LDAPMessage* raw = nullptr;
    const int received = ldap_result(ldap, messageId, LDAP_MSG_ALL, nullptr, &raw);
    SearchResponse response(raw);
    int code = LDAP_OTHER;
    if (received <= 0) {
        ldap_get_option(ldap, LDAP_OPT_RESULT_CODE, &code);
        if (received == 0 || code == LDAP_TIMEOUT) {
            ldap_abandon_ext(ldap, messageId, nullptr, nullptr);
            code = LDAP_TIMEOUT;
            ldap_set_option(ldap, LDAP_OPT_RESULT_CODE, &code);
        }
        return code;
    }
    char** referred = nullptr;
    const int parsed = ldap_parse_result(ldap, response.get(), &code, nullptr, nullptr, &referred, nullptr, 0);
    if (parsed != LDAP_SUCCESS) {
        return parsed;
    }
    for (char** uri = referred; uri != nullptr && *uri != nullptr; ++uri) {
        if (referrals != nullptr) {
            referrals->push_back(*uri);
        }
    }
    ldap_memvfree(reinterpret_cast<void**>(referred));
    return code;
}

bool DirectorySession::followReferral(const std::vector<std::string>& referrals, const ChangeStart& start,
                                      int& result)
{
    int tried = 0;
    for (const std::string& uri : referrals) {
        // Each referred server may wait out the bounds: a referral of many
        // silent servers would keep the request for as many bounds.
        if (tried == kReferredServersTried) {
            log("referral to " + withVisibleControls(uri) + " not followed: " + std::to_string(kReferredServersTried) +
                " referred servers were tried already");
            continue;
        }
        std::string why;
        if (!referralAllowed(settings, uri, why)) {
            log("referral to " + withVisibleControls(uri) + " not followed: " + why);
            continue;
        }
        ++tried;
        DirectorySession referred(settings, action, serverPart(uri), log);
        referred.server = serverPart(uri);
        referred.uris = referred.server;
        // Nobody else hears why a referred server failed: the log does.
        if (const std::optional<SessionFailure> failed = referred.open(
                boundDn ? boundDn->c_str() : nullptr, boundPassword ? boundPassword->c_str() : nullptr)) {
            log(failed->diagnostic);
            continue;
        }
        std::swap(ldap, referred.ldap);
        server = referred.server;
        int messageId = 0;
        result = start(ldap, &messageId);
        if (result == LDAP_SUCCESS) {
            result = waitForChange(messageId, nullptr);
        }
        return true;
    }
    return false;
}

int DirectorySession::change(const ChangeStart& start)
{
    int messageId = 0;
    int result = start(ldap, &messageId);
    if (result != LDAP_SUCCESS) {
        return result;
    }
    std::vector<std::string> referrals;
    result = waitForChange(messageId, &referrals);
    if (result == LDAP_REFERRAL && !referrals.empty()) {
        int followed = LDAP_OTHER;
        if (followReferral(referrals, start, followed)) {
            return followed;
        }
        log("no referred server made the change");
    }
    return result;
}
