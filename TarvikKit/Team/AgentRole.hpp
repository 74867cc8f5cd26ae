#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// A team agent's role; `custom` is the one role the built-in catalogue does not use.
enum class TarvikAgentRole { designer, architect, engineer, researcher, qa, security, product, custom };

template <>
struct tarvik::EnumNames<TarvikAgentRole> {
    using R = TarvikAgentRole;
    static constexpr std::array<std::pair<R, std::string_view>, 8> table{{
        {R::designer, "designer"},
        {R::architect, "architect"},
        {R::engineer, "engineer"},
        {R::researcher, "researcher"},
        {R::qa, "qa"},
        {R::security, "security"},
        {R::product, "product"},
        {R::custom, "custom"},
    }};
};
