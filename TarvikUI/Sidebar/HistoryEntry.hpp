#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Composer/Platform.hpp"
#include "TarvikUI/Tools/Tool.hpp"

#include <optional>
#include <string>

// One past chat of the phone-style front end, as the sidebar and the chat mentions list it. `time`
// is the owner's display text and is never parsed.
struct TarvikHistoryEntry {
    tarvik::Uuid id;
    std::string title;
    std::string time;
    bool isPinned;
    TarvikPlatform platform;
    std::optional<TarvikTool> tool;

    friend bool operator==(const TarvikHistoryEntry&, const TarvikHistoryEntry&) = default;
};
