#pragma once

#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What an agent thought and did in one turn: a header that can be tapped, and under it the turn's
// feed (reads, changes with their diffs, checks, thoughts) or, without a feed, the thought text.
// While the agent still thinks the header pulses; when the time arrives the row folds itself away
// unless the person has already chosen. A change without diff lines is handed to `onOpenRef`.
struct TarvikAgentThoughtRow {
    std::string text;
    // Absent while the agent is still thinking.
    std::optional<std::int64_t> seconds;
    std::optional<TarvikAgentActivity> activity;
    std::function<void(const std::optional<TarvikDocumentRef>&)> onOpenRef;

    TarvikAgentThoughtRow(std::string text, std::optional<std::int64_t> seconds,
                          std::optional<TarvikAgentActivity> activity,
                          std::function<void(const std::optional<TarvikDocumentRef>&)> onOpenRef)
        : text(std::move(text)), seconds(seconds), activity(std::move(activity)), onOpenRef(std::move(onOpenRef))
    {}

    static constexpr double pulseOpacity = 0.45;

    // The header's text: the feed's summary, else the thinking title with its time once known.
    std::string summaryText() const;
    std::string fallbackHeader() const;
    // The count texts of a change row, as the desktop's string table would give them: "+12", "−3".
    static std::string addedText(std::int64_t added);
    static std::string removedText(std::int64_t removed);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
