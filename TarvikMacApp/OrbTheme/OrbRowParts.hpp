#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

// The small pieces rows of the main window family are built from.

// A symbol in a 15-point slot; without a name the slot stays empty, so rows with and without
// symbols line up.
struct OrbRowIcon {
    std::optional<std::string> name;

    tarvik::views::View body() const;
};

// The leading mark of a chat row: a dark dot for unread replies, a faint smaller one otherwise.
struct OrbChatDot {
    bool unread = false;

    tarvik::views::View body() const;
};

// A red count pill; nothing at all below 1.
struct OrbCountBadge {
    long long count = 0;

    tarvik::views::View body() const;
};

// An upper-case caption above a group of rows.
struct OrbSectionLabel {
    std::string text;

    tarvik::views::View body() const;
};
