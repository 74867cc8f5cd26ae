#pragma once

#include "TarvikViews/View.hpp"

namespace tarvik::views {

// Where a toolbar item sits in the bar along the window's top edge: navigation items at the
// leading end, the principal item in the middle, actions (and automatic items) at the trailing end.
enum class ToolbarItemPlacement {
    automatic,
    navigation,
    principal,
    primaryAction,
    cancellationAction,
    confirmationAction
};

struct ToolbarItem {
    ToolbarItemPlacement placement = ToolbarItemPlacement::automatic;
    View content;
};

// The key combination that performs a view's action from anywhere in the window.
struct KeyboardShortcut {
    Key key = Key::character;
    std::string character = {}; // for Key::character: the key's unshifted character, "n" or ","
    KeyModifiers modifiers = {.command = true};

    KeyboardShortcut(std::string character, KeyModifiers modifiers = {.command = true})
        : character(std::move(character)), modifiers(modifiers)
    {}
    KeyboardShortcut(Key key, KeyModifiers modifiers = {}) : key(key), modifiers(modifiers) {}
    // Return and Escape: the default and cancel buttons of a dialog.
    static KeyboardShortcut defaultAction() { return {Key::returnKey}; }
    static KeyboardShortcut cancelAction() { return {Key::escape}; }

    bool matches(const KeyPress& press) const;
};

} // namespace tarvik::views
