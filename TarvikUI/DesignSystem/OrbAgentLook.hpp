#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikViews/Color.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#define TARVIK_ENUMERATE_ORB_AGENT_LOOK_ATTRIBUTE(X) X(moon) X(schema) X(spark) X(lens) X(eye) X(shield) X(flag)
// The look of one agent's orb face: cloud colour, face colour, a role colour for screens that
// show the agent beside its face, and the attribute that picks the eyes and the corner mark.
struct TarvikOrbAgentLook {
    enum class Attribute { TARVIK_ENUMERATE_ORB_AGENT_LOOK_ATTRIBUTE(TARVIK_ENUM_CASE) };

    std::string id;
    tarvik::views::Color body;
    tarvik::views::Color face;
    tarvik::views::Color role;
    Attribute attribute = Attribute::moon;

    friend bool operator==(const TarvikOrbAgentLook&, const TarvikOrbAgentLook&) = default;
};

TARVIK_ENUM_NAMES(TarvikOrbAgentLook::Attribute, TARVIK_ENUMERATE_ORB_AGENT_LOOK_ATTRIBUTE)
