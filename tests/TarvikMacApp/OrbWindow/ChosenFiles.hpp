#pragma once

#include "TarvikViews/FilePanels.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

// Answers every open panel with the paths it holds, or cancels when it holds none.
class ChosenFiles final : public views::FilePanels {
public:
    explicit ChosenFiles(std::optional<std::vector<std::string>> paths) : paths(std::move(paths)) {}
    std::optional<std::vector<std::string>> runOpenPanel(const views::OpenPanelOptions& options) override
    {
        asked.push_back(options);
        return paths;
    }
    std::optional<std::string> runSavePanel(const views::SavePanelOptions&) override { return std::nullopt; }

    std::optional<std::vector<std::string>> paths;
    std::vector<views::OpenPanelOptions> asked;
};

} // namespace tarvik::testing
