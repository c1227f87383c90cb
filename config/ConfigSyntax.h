// The configuration file's syntax, shared by quorlex.cgi's reader and by
// quorlex-check: numbered lines, each split at every colon into a key and
// its values, and the control keys that check the file and open sections.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace config {

inline const char* const kProgramName = "quorlex";
inline const char* const kFileVersion = "1.10";

// A line split at every colon: the key and the values after it.
struct ConfigLine {
    std::size_t number = 0;  // 1 for the file's first line
    std::string key;
    std::vector<std::string> values;

    // Value n counts from 1, as the directives name them.
    const std::string& value(std::size_t n) const { return values[n - 1]; }
    bool has(std::size_t n) const { return values.size() >= n; }
};

ConfigLine splitLine(const std::string& line);
// The same into a line whose strings are reused (the number is kept).
void splitLine(const std::string& line, ConfigLine& into);

// Value 1 of a control key ("program", "version", "START"); a line without
// a colon is its own value.
const std::string& controlValue(const std::string& line, const ConfigLine& split);

// Hands out the lines that carry a key, in file order, with their numbers:
// empty lines and lines starting with "#" are skipped. Nothing else is
// removed from a line, a carriage return before the newline included.
class LineScanner {
public:
    explicit LineScanner(std::istream& in) : in_(in) {}

    // The next line, raw and split; false at the end of the file.
    bool next(std::string& raw, ConfigLine& split);

private:
    std::istream& in_;
    std::size_t number_ = 0;
};

} // namespace config
