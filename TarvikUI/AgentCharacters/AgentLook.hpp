#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Environment.hpp"

#include <cstddef>
#include <functional>
#include <string>

// The ten colours of an agent character. The accent has a light and a dark form and is read only
// for a colour scheme, so no view can pick the wrong one.
class TarvikAgentColors {
public:
    using Color = tarvik::views::Color;

    TarvikAgentColors() = default;
    TarvikAgentColors(Color fill, Color ink, Color inkSoft, Color blush, Color detail, Color detailSoft,
                      Color detailFaint, Color stroke, Color accentLight, Color accentDark);

    Color fill = Color::gray;
    Color ink = Color::black;
    Color inkSoft = Color::gray;
    Color blush = Color::clear;
    Color detail = Color::gray;
    Color detailSoft = Color::gray;
    Color detailFaint = Color::gray;
    Color stroke = Color::gray;

    // The dark form for the dark scheme, the light form for every other.
    Color accent(tarvik::views::ColorScheme scheme) const;

    friend bool operator==(const TarvikAgentColors&, const TarvikAgentColors&) = default;

private:
    Color m_accentLight = Color::gray;
    Color m_accentDark = Color::gray;
    friend struct std::hash<TarvikAgentColors>;
};

// How an agent looks: its id, name, role key, the periods of its blink and bob in seconds, and its
// colours.
struct TarvikAgentLook {
    std::string id = {};
    std::string name = {};
    std::string role = {};
    double blink = 4.6;
    double bob = 5.1;
    TarvikAgentColors colors = {};

    // The text of "agent.role.<role>", else of "agent.role.custom".
    std::string localizedRole() const;
    // The text of "agent.motion.<id>", else of "agent.motion.custom".
    std::string localizedMotion() const;

    friend bool operator==(const TarvikAgentLook&, const TarvikAgentLook&) = default;
};

template <>
struct std::hash<TarvikAgentColors> {
    std::size_t operator()(const TarvikAgentColors& colors) const noexcept;
};

template <>
struct std::hash<TarvikAgentLook> {
    std::size_t operator()(const TarvikAgentLook& look) const noexcept;
};
