#pragma once

#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The tool strip of a code block or table: Copy, Download (when there is something to save) and
// Expand into a large sheet.
struct OrbBlockTools {
    struct Export {
        std::string name; // proposed in the save panel, e.g. "table.csv"
        std::string text;
        friend bool operator==(const Export&, const Export&) = default;
    };

    std::string copy;
    std::vector<Export> files;
    std::function<tarvik::views::View()> expanded;
    std::string title;

    // The label of an export in the download menu: the last part of its name after a full stop,
    // in upper case ("CSV"); a name without any part is shown as it is.
    static std::string exportLabel(const std::string& name);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    static tarvik::views::View button(const std::string& symbol, const std::string& help, std::function<void()> action);
    // Runs the save panel for `file`; answers why the chosen file could not be written, or
    // nothing when it was written or the person cancelled.
    static std::optional<std::string> save(const tarvik::views::SavePanelKey::Value& savePanel, const Export& file);
};

// A block shown large, scrolling both ways, in a sheet with a title and a close button.
struct TarvikOrbBigBlock {
    std::string title;
    std::function<tarvik::views::View()> content;
    std::function<void()> onClose;

    tarvik::views::View body() const;
};

// Scrolls its content sideways and is exactly as tall as the content.
struct OrbSideScroll {
    tarvik::views::View content;

    tarvik::views::View body() const;
};
