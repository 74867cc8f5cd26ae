#pragma once

#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

enum class TarvikAttachSource;

// The composer's "+" sheet: the mode chips, the four attachment tiles and the sources (a reference,
// the connectors and plugins lists, the Figma import). It keeps only view state; every choice goes
// to its owner, the mode through the binding. `platform`, `projectName`, `hasProject`, `lockedBy`,
// `onFolder` and `onPlatform` are accepted and change nothing it shows or does.
struct TarvikAttachSheet {
    // The second levels: the connectors list and the plugins list.
    enum class Level { servers, plugins };

    tarvik::views::Binding<TarvikMode> selectedMode = tarvik::views::Binding<TarvikMode>::constant(TarvikMode::build);
    TarvikPlatform platform = TarvikPlatform::ios;
    std::optional<std::string> projectName;
    bool hasProject = false;
    std::optional<TarvikTool> lockedBy;
    bool debugInitiallyPushed = false;
    bool debugInitialPlugins = false;
    std::function<void(TarvikAttachSource)> onAttach = [](TarvikAttachSource) {};
    std::function<void()> onFolder = [] {};
    std::function<void()> onReference = [] {};
    std::function<void(const TarvikConnectorItem&)> onFigmaImport = [](const TarvikConnectorItem&) {};
    std::function<void(TarvikPlatform)> onPlatform = [](TarvikPlatform) {};
    std::function<void()> onDismiss = [] {};

    // "mcp.sheet.title" for the connectors, "plugins.title" for the plugins.
    static std::string title(Level level);
    // The kinds a level lists, split into those connected and those still available, kept when
    // their title or summary holds the trimmed query.
    struct Listing {
        std::vector<TarvikConnectorKind> connected;
        std::vector<TarvikConnectorKind> available;
    };
    static Listing listing(Level level, std::string_view searchText);
    // The text read out as the mode tier's value.
    static std::string modeAccessibilityValue(TarvikMode mode);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

struct TarvikAttachSheetCallbacks {
    std::function<void(TarvikAttachSource)> onAttach = nullptr;
    std::function<void()> onFolder = nullptr;
    std::function<void()> onReference = nullptr;
    std::function<void(const TarvikConnectorItem&)> onFigmaImport = nullptr;
    std::function<void(TarvikPlatform)> onPlatform = nullptr;
};

// Presents the attach sheet while `isPresented` holds. Every choice first clears the flag, then
// reaches the owner's callback.
tarvik::views::View tarvikAttachSheet(tarvik::views::View presenter, tarvik::views::Binding<bool> isPresented,
                                      tarvik::views::Binding<TarvikMode> selectedMode, TarvikPlatform platform,
                                      std::optional<std::string> projectName, bool hasProject,
                                      std::optional<TarvikTool> lockedBy, TarvikAttachSheetCallbacks callbacks = {});
