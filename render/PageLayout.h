// The pieces that the classic page types write differently, one entry per
// type and chosen once per request, so that a writer asks for a piece and
// not for the page type.
#pragma once

#include "config/PageStyle.h"

struct PageLayout {
    // The outcome of a change ("Update Complete"): a heading on full
    // pages, a line on minimal ones; a deck says it on a card of its own
    // (null).
    const char* outcomeOpen;
    const char* outcomeClose;
    // The tables and forms of a change stand indented on full pages.
    const char* indentOpen;
    const char* indentClose;
    // HTML pages explain what is missing or failed; a deck keeps to its cards.
    bool notes;
};

const PageLayout& pageLayoutOf(PageStyle style);
