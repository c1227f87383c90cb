/*
 * Fills a buffer from the kernel's random source and spells each byte as two hexadecimal digits.
 */
#include "text/RandomHex.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

std::optional<std::string> randomHex(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::getrandom(random.data() + got, bytes - got, 0);
        // A signal interrupted the call before it delivered anything, so it is asked again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        // A call may deliver fewer bytes than asked; the next continues behind them.
        got += static_cast<std::size_t>(n);
    }
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : random) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}
