#pragma once

#include "TarvikViews/Color.hpp"

#include <string>

// The ten colours of an agent character; the last two are its accent in the light and the dark
// colour scheme.
struct TarvikAgentColors {
    tarvik::views::Color fill = tarvik::views::Color::gray;
    tarvik::views::Color ink = tarvik::views::Color::black;
    tarvik::views::Color inkSoft = tarvik::views::Color::gray;
    tarvik::views::Color blush = tarvik::views::Color::clear;
    tarvik::views::Color detail = tarvik::views::Color::gray;
    tarvik::views::Color detailSoft = tarvik::views::Color::gray;
    tarvik::views::Color detailFaint = tarvik::views::Color::gray;
    tarvik::views::Color stroke = tarvik::views::Color::gray;
    tarvik::views::Color accentLight = tarvik::views::Color::gray;
    tarvik::views::Color accentDark = tarvik::views::Color::gray;

    friend bool operator==(const TarvikAgentColors&, const TarvikAgentColors&) = default;
};

// How an agent looks on the team views: its id, name, role key, the pace of its blinking and
// bobbing in seconds, and its colours.
struct TarvikAgentLook {
    std::string id;
    std::string name;
    std::string role;
    double blink = 4.6;
    double bob = 5.1;
    TarvikAgentColors colors;

    // The text of "agent.role.<role>", else of "agent.role.custom".
    std::string localizedRole() const;
    // The text of "agent.motion.<id>", else of "agent.motion.custom".
    std::string localizedMotion() const;

    friend bool operator==(const TarvikAgentLook&, const TarvikAgentLook&) = default;
};
