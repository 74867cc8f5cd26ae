#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// The pieces the connection sheets share: the status line, the wide action button with its
// spinner, and the disconnect button.
namespace tarvik::connectorSheet {

// A symbol and a wrapping text, aligned at the top, 8 points apart.
views::View statusLine(views::ViewContext& context, const std::string& icon, const std::string& text,
                       views::Font textFont, std::optional<views::Font> iconFont = std::nullopt);
// The full-width, 52-point capsule of the sheet's main action: a spinner while `busy`, else
// `title`; drawn at `opacity`, disabled unless `enabled`.
views::View actionButton(views::ViewContext& context, const std::string& title, bool busy, double opacity, bool enabled,
                         std::function<void()> action);
// "Disconnect", full width and 52 points high, without a fill of its own.
views::View disconnectButton(views::ViewContext& context, std::function<void()> action);
// The same button with another title.
views::View plainWideButton(views::ViewContext& context, const std::string& title, std::function<void()> action);

} // namespace tarvik::connectorSheet
