#pragma once

#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// The sheet in which the person pastes a Figma design link, loads the file's frames through the
// Figma connector and picks one; files loaded before are offered again. It writes nothing itself.
struct TarvikFigmaImportSheet {
    std::function<void(const TarvikConnectorItem&)> onPick = [](const TarvikConnectorItem&) {};
    std::function<void()> onDismiss = [] {};

    static constexpr double framesMaxHeight = 320;

    // The Figma web app's address of a file's design.
    static std::string designAddress(const std::string& fileKey);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
