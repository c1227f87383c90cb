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
    // The heading that full pages add below the frame's own
    // ("Database Information"); null elsewhere.
    const char* fullHeadingOpen;
    const char* fullHeadingClose;
    // The entry's name below the heading of a change: a sub-heading on
    // full pages, bare text on minimal ones, none on a deck.
    const char* subheadingOpen;
    const char* subheadingClose;
    // HTML pages explain what is missing or failed; a deck keeps to its cards.
    bool notes;
    // A deck says what became of a change on a card of its own.
    bool cards;
};

const PageLayout& pageLayoutOf(PageStyle style);
