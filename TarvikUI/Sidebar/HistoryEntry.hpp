#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Composer/Platform.hpp"
#include "TarvikUI/Tools/Tool.hpp"

#include <optional>
#include <string>

// One past chat of the phone-style front end, as its sidebar and the design screen list it.
struct TarvikHistoryEntry {
    tarvik::Uuid id;
    std::string title;
    // Shown as it is ("2 h ago", "Yesterday").
    std::string time;
    bool isPinned = false;
    TarvikPlatform platform = TarvikPlatform::ios;
    // The tool the chat made something with, if any.
    std::optional<TarvikTool> tool = std::nullopt;

    friend bool operator==(const TarvikHistoryEntry&, const TarvikHistoryEntry&) = default;
};
