#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// A making tool at work or finished: its glyph and a sentence naming it, pulsing while it runs,
// and under them a short summary when there is one.
struct TarvikToolRunningRow {
    TarvikTool tool;
    bool done = false;
    std::optional<std::string> summary;

    TarvikToolRunningRow(TarvikTool tool, bool done, std::optional<std::string> summary)
        : tool(tool), done(done), summary(std::move(summary))
    {}

    static constexpr double pulseOpacity = 0.4;

    std::string sentence() const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
