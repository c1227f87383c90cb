#include "render/PageLayout.h"

namespace {

const PageLayout kFullPages{"<h2>", "</h2>\n", "<dl><dd>", "</dl>", true};
const PageLayout kMinimalPages{"", "\n", "", "", true};
// Decks, and the page types whose pages the classic writers do not write.
const PageLayout kDecks{nullptr, nullptr, "", "", false};

} // namespace

const PageLayout& pageLayoutOf(PageStyle style)
{
    if (style == PageStyle::HtmlExtra) {
        return kFullPages;
    }
    return style == PageStyle::HtmlMinimal ? kMinimalPages : kDecks;
}
