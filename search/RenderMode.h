#pragma once

// The form in which renderEntry writes one directory entry.
enum class RenderMode {
    ResultRow = 1,
    Vcard = 2,
    ModifyForm = 3,
    FullInfo = 4,
};
