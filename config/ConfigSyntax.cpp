/*
 * Reads a stream line by line, skips empty lines and those starting with "#", and cuts the others
 * at their colons into a record the caller owns and passes in again, so a line's values last only
 * until the next call.
 */
#include "config/ConfigSyntax.h"

namespace config {

void splitLine(const std::string& line, ConfigLine& into)
{
    std::size_t colon = line.find(':');
    into.key.assign(line, 0, colon);
    std::size_t count = 0;
    while (colon != std::string::npos) {
        const std::size_t start = colon + 1;
        colon = line.find(':', start);
        const std::size_t length = colon == std::string::npos ? std::string::npos : colon - start;
        if (count < into.values.size()) {
            into.values[count].assign(line, start, length);
        } else {
            into.values.emplace_back(line, start, length);
        }
        ++count;
    }
    // Drops values left from a longer line: after "k:a:b:c", the line "k:x" keeps one value and
    // has(2) is false.
    into.values.resize(count);
}

ConfigLine splitLine(const std::string& line)
{
    ConfigLine result;
    splitLine(line, result);
    return result;
}

const std::string& controlValue(const std::string& line, const ConfigLine& split)
{
    return split.has(1) ? split.value(1) : line;
}

bool LineScanner::next(std::string& raw, ConfigLine& split)
{
    while (std::getline(in_, raw)) {
        // Skipped lines are counted too, so the number matches the file.
        ++number_;
        if (raw.empty() || raw[0] == '#') {
            continue;
        }
        splitLine(raw, split); // the strings of the last line are reused
        split.number = number_;
        return true;
    }
    return false;
}

} // namespace config
