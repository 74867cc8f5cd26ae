/*
 * Describes one list row as plain values: what it says, what stands at its trailing edge and what
 * its taps do, all read by body() when it builds the view.
 */
#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

// What a row shows at its trailing edge.
struct TarvikRowTrailing {
    enum class Kind { valueChevron, valueOnly, chevron, ellipsis, check, checkEllipsis, none };
    Kind kind = Kind::none;
    // Shown for valueChevron and valueOnly; the other factories leave it empty.
    std::string value;

    static TarvikRowTrailing valueChevron(std::string v) { return {Kind::valueChevron, std::move(v)}; }
    static TarvikRowTrailing valueOnly(std::string v) { return {Kind::valueOnly, std::move(v)}; }
    static TarvikRowTrailing chevron() { return {Kind::chevron, {}}; }
    static TarvikRowTrailing ellipsis() { return {Kind::ellipsis, {}}; }
    static TarvikRowTrailing check() { return {Kind::check, {}}; }
    static TarvikRowTrailing checkEllipsis() { return {Kind::checkEllipsis, {}}; }
    static TarvikRowTrailing none() { return {}; }
    friend bool operator==(const TarvikRowTrailing&, const TarvikRowTrailing&) = default;
};

// The list row of sheets and settings screens. Texts are shown as given.
struct TarvikRow {
    std::optional<tarvik::views::View> icon = std::nullopt;
    std::string title;
    std::optional<std::string> qualifier = std::nullopt;
    // Its presence also selects a different minimum row height.
    std::optional<std::string> subtitle = std::nullopt;
    TarvikRowTrailing trailing = TarvikRowTrailing::none();
    bool showsHairline = true;
    bool isDisabled = false;
    double edgePadding = 20;
    // Keeps the pressed background on while the row is at rest, even when it is disabled.
    bool showsPressedBackground = false;
    // When empty, the ellipsis is still drawn but is not a button.
    std::function<void()> onEllipsisTap = nullptr;
    // Defaults to a function that does nothing, since calling an empty std::function throws.
    std::function<void()> action = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
