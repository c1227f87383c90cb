#include "config/ConfigSyntax.h"

namespace config {

ConfigLine splitLine(const std::string& line)
{
    ConfigLine result;
    std::size_t colon = line.find(':');
    result.key = line.substr(0, colon);
    while (colon != std::string::npos) {
        const std::size_t start = colon + 1;
        colon = line.find(':', start);
        result.values.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    }
    return result;
}

const std::string& controlValue(const std::string& line, const ConfigLine& split)
{
    return split.has(1) ? split.value(1) : line;
}

bool LineScanner::next(std::string& raw, ConfigLine& split)
{
    while (std::getline(in_, raw)) {
        ++number_;
        if (raw.empty() || raw[0] == '#') {
            continue;
        }
        split = splitLine(raw);
        split.number = number_;
        return true;
    }
    return false;
}

} // namespace config
