#pragma once

#include "TarvikServices/Records/Mode.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"

#include <functional>
#include <optional>
#include <string>

// What the top bar's centre pill shows.
struct TarvikBarPill {
    enum class Kind { mode, model, device, none };
    Kind kind = Kind::none;
    TarvikMode mode = TarvikMode::plan; // mode only
    std::string name;                   // model or device name
    std::string effort;                 // model only

    static TarvikBarPill modePill(TarvikMode m) { return {Kind::mode, m, {}, {}}; }
    static TarvikBarPill model(std::string name, std::string effort)
    {
        return {Kind::model, TarvikMode::plan, std::move(name), std::move(effort)};
    }
    static TarvikBarPill device(std::string name) { return {Kind::device, TarvikMode::plan, std::move(name), {}}; }
    static TarvikBarPill none() { return {}; }
    friend bool operator==(const TarvikBarPill&, const TarvikBarPill&) = default;

    // The pill's spoken label; empty for no pill.
    std::string accessibilityLabel() const;
};

// The bar across the top of the phone-style screens: a round leading button, an optional trailing
// one and an optional centred pill. It keeps no state; everything goes back through the actions.
struct TarvikTopBar {
    TarvikBarPill pill;
    std::optional<std::string> rightGlyph = std::nullopt;
    bool overContent = false;
    TarvikIconGlyph leadingGlyph = TarvikIconGlyph::menu();
    std::function<void()> onMenu = [] {};
    std::function<void()> onPill = [] {};
    std::function<void()> onRight = [] {};

    // The leading button's label: back for "chevron.left", close for "xmark", menu otherwise.
    static std::string leadingLabel(const TarvikIconGlyph& glyph);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
