#include "render/PageLayout.h"

namespace {

const PageLayout kFullPages{"<h2>", "</h2>\n", "<h1>", "</h1>\n", "<h2>", "</h2>", true, false};
const PageLayout kMinimalPages{"", "\n", nullptr, nullptr, "", "", true, false};
const PageLayout kDecks{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, true};
const PageLayout kOtherPages{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, false};

} // namespace

const PageLayout& pageLayoutOf(PageStyle style)
{
    if (style == PageStyle::HtmlExtra) {
        return kFullPages;
    }
    if (style == PageStyle::HtmlMinimal) {
        return kMinimalPages;
    }
    // The page types whose pages the classic writers do not write get none
    // of the pieces.
    return style == PageStyle::WmlMinimal ? kDecks : kOtherPages;
}
