// The domain's colour directives as the stylesheet's custom properties.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class DomainSettings;

namespace html5 {

struct Rgb {
    double red, green, blue; // 0 to 1
};

// "#rgb" or "#rrggbb" (any letter case); nothing for anything else.
std::optional<Rgb> parseHexColour(std::string_view text);

// The WCAG contrast ratio of two colours, from 1 to 21.
double contrastRatio(const Rgb& a, const Rgb& b);

// A style rule that sets --q-text, --q-link and --q-visited from TextColor,
// LinkColor and VLinkColor for the light scheme. A colour that is no hex
// colour, or whose contrast on the page's light background is below 4.5:1,
// is left out (the stylesheet's own stays) and named on standard error.
// Empty when no colour is taken.
std::string colourRule(const DomainSettings& settings);

} // namespace html5
