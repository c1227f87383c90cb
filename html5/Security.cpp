#include "html5/Security.h"

#include <new>

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include "html5/StyleSheet.h"
#include "render/Page.h"
#include "text/PlainText.h"

namespace html5 {

namespace {

// The CSP source of an inline element's text: 'sha256-BASE64'.
std::string computeHashSource(const std::string& text)
{
    unsigned char digest[32] = {};
    gnutls_hash_fast(GNUTLS_DIG_SHA256, text.data(), text.size(), digest);
    const gnutls_datum_t bytes{digest, sizeof digest};
    gnutls_datum_t encoded{nullptr, 0};
    if (gnutls_base64_encode2(&bytes, &encoded) != GNUTLS_E_SUCCESS) {
        throw std::bad_alloc(); // the encoding fails for want of memory only
    }
    const std::string source(reinterpret_cast<const char*>(encoded.data), encoded.size);
    gnutls_free(encoded.data);
    return "'sha256-" + source + "'";
}

// The built-in stylesheet is the same several kB in every request; its
// hash, computed once, is a constant of the program like the sheet.
std::string hashSource(const std::string& text)
{
    static const std::string sheetSource = computeHashSource(inlineStyleSheet());
    return text == inlineStyleSheet() ? sheetSource : computeHashSource(text);
}

// One directive of the policy: the sources named and the hashes of the
// inline texts; 'none' when that leaves nothing.
std::string directive(const char* name, const std::string& named, const std::vector<std::string>& inlineTexts)
{
    std::string list = named;
    for (const std::string& text : inlineTexts) {
        list += (list.empty() ? "" : " ") + hashSource(text);
    }
    return std::string(name) + " " + (list.empty() ? "'none'" : list) + "; ";
}

// The origin of a URL without a path ("scheme://host[:port]") in lower
// case, without the scheme's default port; empty for one without "://"
// (such as "null").
std::string normalOrigin(const std::string& url)
{
    const std::size_t separator = url.find("://");
    if (separator == std::string::npos) {
        return std::string();
    }
    const std::string scheme = asciiLowerCase(url.substr(0, separator));
    std::string host = asciiLowerCase(url.substr(separator + 3));
    const std::string defaultPort = scheme == "https" ? ":443" : ":80";
    if (host.size() > defaultPort.size() &&
        host.compare(host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
        host.erase(host.size() - defaultPort.size());
    }
    return scheme + "://" + host;
}

} // namespace

std::string securityHeaders(const std::vector<std::string>& inlineStyles, const std::vector<std::string>& inlineScripts,
                            bool ownScripts, bool ownRequests)
{
    return "Content-Security-Policy: default-src 'none'; " + directive("style-src", "'self'", inlineStyles) +
           directive("script-src", ownScripts ? "'self'" : "", inlineScripts) +
           (ownRequests ? "connect-src 'self'; " : "") + "img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; base-uri 'none'\n"
           "X-Content-Type-Options: nosniff\nReferrer-Policy: same-origin\nX-Frame-Options: DENY\n";
}

bool fromAnotherSite(const Page& request)
{
    if (request.origin().empty()) {
        return asciiLowerCase(request.fetchSite()) == "cross-site";
    }
    const std::string claimed = normalOrigin(request.origin());
    if (claimed.empty()) {
        return true;
    }
    if (claimed == normalOrigin((request.secure() ? "https://" : "http://") + request.host())) {
        return false;
    }
    // Behind a proxy the site's address is the one WebServer names.
    return !(request.settings.getWebServerNamed() && claimed == normalOrigin(request.serverUrl()));
}

} // namespace html5
