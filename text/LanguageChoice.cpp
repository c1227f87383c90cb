/*
 * Picks a site language for a reader by parsing the browser's header into ranges sorted by quality
 * and trying them in turn against the offered tags. Malformed entries are dropped while parsing,
 * so the matching loop sees just usable ranges. Refusals, the ranges of quality 0, sort to the end
 * but are still consulted for the wildcard and prefix matches made before them. When no range
 * yields a tag, the caller's fallback is returned.
 */
#include "text/LanguageChoice.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace i18n {

namespace {

struct Range {
    std::string tag;
    int quality; // thousandths
};

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::string();
    }
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// "0", "0.5", "1", "1.000": thousandths, or -1.
int qualityOf(const std::string& text)
{
    if (text.empty() || (text[0] != '0' && text[0] != '1')) {
        return -1;
    }
    int value = (text[0] - '0') * 1000;
    if (text.size() == 1) {
        return value;
    }
    // At most three decimals: "0.875" has five characters and adds 800, 70 and 5 to 0.
    if (text[1] != '.' || text.size() > 5) {
        return -1;
    }
    int scale = 100;
    for (std::size_t i = 2; i < text.size(); ++i, scale /= 10) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return -1;
        }
        value += (text[i] - '0') * scale;
    }
    // Rejects a leading 1 with a nonzero decimal, such as "1.5", which sums to 1500.
    return value > 1000 ? -1 : value;
}

bool isRangeTag(const std::string& tag)
{
    if (tag == "*") {
        return true;
    }
    if (tag.empty() || tag.size() > 35 || tag.front() == '-' || tag.back() == '-') {
        return false;
    }
    return std::all_of(tag.begin(), tag.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

std::vector<Range> rangesOf(const std::string& header)
{
    std::vector<Range> ranges;
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        const std::string item = header.substr(start, end - start);
        start = end + 1;
        const std::size_t semicolon = item.find(';');
        // Without a semicolon, npos makes substr take the whole item, and the quality stays at the
        // full 1000.
        Range range{trimmed(item.substr(0, semicolon)), 1000};
        if (semicolon != std::string::npos) {
            const std::string parameter = trimmed(item.substr(semicolon + 1));
            // A parameter other than q gives -1, which drops the whole range below; so does a
            // second parameter, as its text ends up in the number.
            range.quality = parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '='
                                ? qualityOf(parameter.substr(2))
                                : -1;
        }
        if (range.quality >= 0 && isRangeTag(range.tag)) {
            ranges.push_back(range);
        }
    }
    // Stable, so that ranges of equal quality keep the header's order: "da, sv;q=0.8, nb" is tried
    // as da, nb, sv.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.quality > b.quality; });
    return ranges;
}

// True when the shorter of the two tags is the longer one or its start up
// to a "-".
bool prefixMatch(const std::string& a, const std::string& b)
{
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    // The "-" check keeps "en" from matching "eng" while it still matches "en-GB".
    return strncasecmp(shorter.c_str(), longer.c_str(), shorter.size()) == 0 &&
           (longer.size() == shorter.size() || longer[shorter.size()] == '-');
}

bool refused(const std::vector<Range>& ranges, const std::string& tag)
{
    // The wildcard is left out, so "*;q=0" refuses no tag by itself.
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& r) { return r.quality == 0 && r.tag != "*" && prefixMatch(r.tag, tag); });
}

} // namespace

std::vector<std::string> languageList(const std::string& text)
{
    std::vector<std::string> tags;
    std::string tag;
    // The added blank ends the last tag, which would otherwise not be stored.
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!tag.empty()) {
                tags.push_back(tag);
            }
            tag.clear();
        } else {
            tag += c;
        }
    }
    return tags;
}

std::string offeredTag(const std::vector<std::string>& offered, const std::string& text)
{
    for (const std::string& tag : offered) {
        if (strcasecmp(tag.c_str(), text.c_str()) == 0) {
            return tag;
        }
    }
    return std::string();
}

std::string negotiateLanguage(const std::vector<std::string>& offered, const std::string& acceptLanguage,
                              const std::string& fallback)
{
    const std::vector<Range> ranges = rangesOf(acceptLanguage);
    for (const Range& range : ranges) {
        // The ranges are sorted by falling quality, so from here on there are only refusals.
        if (range.quality == 0) {
            break;
        }
        if (range.tag == "*") {
            if (!refused(ranges, fallback)) {
                return fallback;
            }
            continue;
        }
        // An exact match first, then the closest by prefix.
        std::string exact = offeredTag(offered, range.tag);
        if (!exact.empty()) {
            return exact;
        }
        for (const std::string& tag : offered) {
            // With "sv, sv-FI;q=0" an offered "sv-FI" is passed over, and the next offered tag
            // that fits is tried.
            if (prefixMatch(range.tag, tag) && !refused(ranges, tag)) {
                return tag;
            }
        }
    }
    return fallback;
}

bool isRightToLeft(const std::string& tag)
{
    static const char* const languages[] = {"ar", "he", "fa", "ur", "ps", "sd", "ug", "yi", "dv", "ckb", "iw"};
    // "ar-EG" and "ar_EG" both reduce to "ar"; a tag without a separator is compared whole.
    const std::string primary = tag.substr(0, tag.find_first_of("-_"));
    return std::any_of(std::begin(languages), std::end(languages),
                       [&](const char* language) { return strcasecmp(primary.c_str(), language) == 0; });
}

} // namespace i18n
