#pragma once

#include "TarvikUI/Dialog/DialogBlock.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <vector>

// The steps of a plan or a build, one row each with its mark, title, failure reason and how long it
// took or that it runs now. A list that starts collapsed is one summary row until it is tapped, and
// then stays open for good.
struct TarvikBuildStepList {
    std::vector<TarvikBuildStep> steps;
    bool collapsed = false;
    std::optional<std::string> summary;

    TarvikBuildStepList(std::vector<TarvikBuildStep> steps, bool collapsed, std::optional<std::string> summary)
        : steps(std::move(steps)), collapsed(collapsed), summary(std::move(summary))
    {}

    // What the open list reads as, step by step: "Compile, done, 4 s. Upload, running".
    std::string stepsAccessibilityLabel() const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
