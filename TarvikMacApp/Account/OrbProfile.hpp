#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The sheet in which the person edits their display name, handle and picture; the address of the
// signed-in account is shown read-only. There is no save button: edits go into the central model's
// library, typed text once typing pauses, on Return or when the sheet goes away, so a burst of
// keys is one change of the library and one write of its file.
struct TarvikOrbProfileSheet {
    // How long typing must pause before the typed text is stored.
    static constexpr double typingPause = 0.5;

    TarvikMacModel* model = nullptr;
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
