/*
 * Turns the domain's three colour directives into one CSS rule, or into nothing. colourRule sends
 * each configured value through parseHexColour and then through contrastRatio against the white
 * page, and a value that fails either test is logged and skipped while the others go on. A value
 * that passes is written to the rule as configured, so the parser's strictness is also what keeps
 * other characters out of the stylesheet.
 */
#include "html5/Colours.h"

#include <cmath>
#include <cstdio>

#include "text/ErrorLog.h"
#include "config/DomainSettings.h"

namespace html5 {

namespace {

// The background of the built-in light scheme (white).
const Rgb kLightBackground{1.0, 1.0, 1.0};
// The least contrast WCAG level AA asks of normal-sized text. The test below is strict, so a ratio
// of exactly 4.5 passes.
constexpr double kMinimumContrast = 4.5;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

double relativeLuminance(const Rgb& colour)
{
    // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light. The
    // weights below add up to 1, so white gives 1 and black gives 0.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

} // namespace

std::optional<Rgb> parseHexColour(std::string_view text)
{
    if (text.size() != 4 && text.size() != 7) {
        return std::nullopt;
    }
    if (text[0] != '#') {
        return std::nullopt;
    }
    // With one digit per channel the digits stand at 1, 2 and 3, with two at 1-2, 3-4 and 5-6.
    // Every character after the # is therefore checked.
    const std::size_t width = text.size() == 4 ? 1 : 2;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (std::size_t d = 0; d < width; ++d) {
            const int digit = hexDigit(text[1 + i * width + d]);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        if (width == 1) {
            // Doubles the single digit as CSS does: a is 10, and 10 * 17 = 170, which is aa.
            value *= 17;
        }
        parts[i] = value / 255.0;
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

double contrastRatio(const Rgb& a, const Rgb& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Adding 0.05
    // keeps the divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string colourRule(const DomainSettings& settings)
{
    const struct {
        const char* directive;
        const std::string& value;
        const char* property;
    } colours[] = {
        {"TextColor", settings.getTextColor(), "--q-text"},
        {"LinkColor", settings.getLinkColor(), "--q-link"},
        {"VLinkColor", settings.getVLinkColor(), "--q-visited"},
    };
    std::string declarations;
    for (const auto& colour : colours) {
        const std::optional<Rgb> rgb = parseHexColour(colour.value);
        if (!rgb) {
            errorlog::write("quorlex: " + std::string(colour.directive) + " " + colour.value +
                            " is not a colour of the form #rgb or #rrggbb; the Html5 pages use their own");
            continue;
        }
        const double ratio = contrastRatio(*rgb, kLightBackground);
        if (ratio < kMinimumContrast) {
            char figure[16];
            std::snprintf(figure, sizeof figure, "%.2f", ratio);
            errorlog::write("quorlex: " + std::string(colour.directive) + " " + colour.value + " has a contrast of " +
                            figure + ":1 on the white page, below 4.5:1; the Html5 pages use their own colour");
            continue;
        }
        declarations += std::string(colour.property) + ":" + colour.value + ";";
    }
    if (declarations.empty()) {
        return std::string();
    }
    // The contrast was measured against white only, so the rule must not reach the dark scheme.
    // The negated query also matches browsers whose user states no preference.
    return "@media not (prefers-color-scheme: dark){:root{" + declarations + "}}";
}

} // namespace html5
