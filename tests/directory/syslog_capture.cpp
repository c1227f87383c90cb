// Preloaded into the program under test: what the program or its libraries
// would write to the system log goes to standard error instead, where a
// test sees it.
#include <cstdarg>
#include <cstdio>

namespace {

void capture(const char* format, std::va_list arguments)
{
    std::fputs("system log: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

} // namespace

extern "C" {

void syslog(int, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    capture(format, arguments);
    va_end(arguments);
}

void __syslog_chk(int, int, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    capture(format, arguments);
    va_end(arguments);
}

void vsyslog(int, const char* format, std::va_list arguments) { capture(format, arguments); }

void __vsyslog_chk(int, int, const char* format, std::va_list arguments) { capture(format, arguments); }

} // extern "C"
