#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/Color.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

// The look of one agent's orb face: cloud colour, face colour, a role colour for screens that
// show the agent beside its face, and the attribute that picks the eyes and the corner mark.
struct TarvikOrbAgentLook {
    enum class Attribute { moon, schema, spark, lens, eye, shield, flag };

    std::string id;
    tarvik::views::Color body;
    tarvik::views::Color face;
    tarvik::views::Color role;
    Attribute attribute = Attribute::moon;

    friend bool operator==(const TarvikOrbAgentLook&, const TarvikOrbAgentLook&) = default;
};

template <>
struct tarvik::EnumNames<TarvikOrbAgentLook::Attribute> {
    using A = TarvikOrbAgentLook::Attribute;
    static constexpr std::array<std::pair<A, std::string_view>, 7> table{{
        {A::moon, "moon"},
        {A::schema, "schema"},
        {A::spark, "spark"},
        {A::lens, "lens"},
        {A::eye, "eye"},
        {A::shield, "shield"},
        {A::flag, "flag"},
    }};
};
