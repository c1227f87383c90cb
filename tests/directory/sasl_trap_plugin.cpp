// Stands in for a SASL mechanism plugin and ends whoever loads it: a
// process that scans the plugin directory dies on the spot.
#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::constructor]] void endTheLoader()
{
    std::fputs("a SASL plugin was loaded\n", stderr);
    std::abort();
}

} // namespace
