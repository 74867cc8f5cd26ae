#pragma once

#include "TarvikServices/Toolbox/ToolArtifact.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Stands for one artifact in a conversation with a making tool: the tool and title, a preview
// chosen by payload and tool (slides, markdown, flowchart, excerpt, players, picture or link), save and
// share, and a status line.
struct TarvikToolArtifactCard {
    TarvikToolArtifact artifact;
    std::function<void()> onSavedToLibrary;

    explicit TarvikToolArtifactCard(TarvikToolArtifact artifact, std::function<void()> onSavedToLibrary = {})
        : artifact(std::move(artifact)), onSavedToLibrary(std::move(onSavedToLibrary))
    {}

    static constexpr std::size_t excerptLength = 4000;
    static constexpr int markdownLimit = 400;
    // A remote picture past these shows as its link.
    static constexpr std::size_t pictureBytes = 20 * 1024 * 1024;
    static constexpr std::int64_t picturePixels = 50'000'000;

    // The first 4,000 characters of a text, then "…" when there were more.
    static std::string excerpt(std::string_view text);
    // The seed of a flowchart's colours: its title, "diagram" for an untitled one.
    static std::string diagramSeed(std::string_view title);

    tarvik::views::View preview(tarvik::views::ViewContext& context) const;
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
