#include "config/PageStyle.h"

namespace {

// Each PageType text a domain may name, with the style it selects.
struct NamedStyle {
    const char* pageType;
    PageStyle style;
};

const NamedStyle kPageTypes[] = {
    {"HtmlExtra", PageStyle::HtmlExtra},
    {"HtmlMinimal", PageStyle::HtmlMinimal},
    {"WmlMinimal", PageStyle::WmlMinimal},
    {"Html5", PageStyle::Html5},
};

} // namespace

PageStyle pageStyleOf(const std::string& pageType)
{
    for (const NamedStyle& named : kPageTypes) {
        if (pageType == named.pageType) {
            return named.style;
        }
    }
    return PageStyle::Unnamed;
}

bool isHtml(PageStyle style) { return style == PageStyle::HtmlExtra || style == PageStyle::HtmlMinimal; }
