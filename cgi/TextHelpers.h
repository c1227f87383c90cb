// Small text helpers shared by the actions: the web server base URL, URL
// encoding and decoding, blank trimming and the printable-value test.
#pragma once

#include <cstddef>
#include <string>

class DomainSettings;

// Builds scheme, host and (when needed) port of the web server on which the
// program runs, from the settings as they are when build() is called.
class ServerUrl {
public:
    explicit ServerUrl(const DomainSettings& settings);
    // The base URL without a trailing "/".
    std::string build();

private:
    void compute();

    const DomainSettings& settings;
    std::string scheme;
    std::string portText;
    std::string url;
};

// Percent-encodes every byte outside the URL-safe set; blanks become "+".
std::string urlEncode(const char* text);

// Turns "+" into blanks, then decodes percent escapes, left to right.
std::string urlDecode(const char* text);

// Removes leading and trailing blanks (only the character 32).
void trimBlanks(std::string& text);

// 0 when the value can be written as text, 1 when it cannot, -1 when there
// is no value. The value is UTF-8 up to its first NUL byte.
int isPrintableValue(const char* value, std::size_t length);
