// Random bytes from the system, written as hexadecimal digits: names that
// no one can guess (change record tokens, request ids).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// 2 * bytes lower-case hexadecimal digits; nothing when the system gives
// no random bytes.
std::optional<std::string> randomHex(std::size_t bytes);
