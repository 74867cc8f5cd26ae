#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The sheet in which a person starts a project: a name, a kind, an optional summary and the icon
// the owner holds. Creating hands a new record to the owner and leaves the sheet as it is; picking
// an icon, keeping the project and closing are the owner's.
struct TarvikNewProjectSheet {
    std::optional<std::vector<std::uint8_t>> iconImageData;
    std::function<void()> onPickIcon = [] {};
    std::function<void()> onClearIcon = [] {};
    std::function<void(const TarvikProject&)> onCreate = [](const TarvikProject&) {};
    std::function<void()> onDismiss = [] {};
    // The owner's one line under the icon, saying why a picked picture was not taken.
    std::optional<std::string> iconNote = std::nullopt;

    // A name that is more than spaces and tabs.
    static bool canCreate(const std::string& name);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Presents a new TarvikNewProjectSheet over `presenter` while `isPresented` holds; its close button
// and Escape clear the flag. Creating does not: the owner decides.
tarvik::views::View tarvikNewProjectSheet(tarvik::views::View presenter, tarvik::views::Binding<bool> isPresented,
                                          std::optional<std::vector<std::uint8_t>> iconImageData,
                                          std::function<void()> onPickIcon, std::function<void()> onClearIcon,
                                          std::function<void(const TarvikProject&)> onCreate,
                                          std::optional<std::string> iconNote = std::nullopt);
