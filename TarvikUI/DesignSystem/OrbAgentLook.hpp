#pragma once

#include "TarvikUI/DesignSystem/RGBColor.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The look of one agent's orb face: cloud colour, face colour, a role colour for screens that
// show the agent beside its face, and the attribute that picks the eyes and the corner mark.
struct TarvikOrbAgentLook {
    enum class Attribute { moon, schema, spark, lens, eye, shield, flag };
    static constexpr std::array<Attribute, 7> allAttributes{Attribute::moon, Attribute::schema, Attribute::spark,
                                                            Attribute::lens, Attribute::eye,    Attribute::shield,
                                                            Attribute::flag};
    static std::string_view rawValue(Attribute attribute);
    static std::optional<Attribute> attribute(std::string_view rawValue);

    std::string id;
    tarvik::RGBColor body;
    tarvik::RGBColor face;
    tarvik::RGBColor role;
    Attribute attribute = Attribute::moon;

    friend bool operator==(const TarvikOrbAgentLook&, const TarvikOrbAgentLook&) = default;
};
