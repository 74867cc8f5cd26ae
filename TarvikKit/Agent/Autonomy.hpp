#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// How far an agent acts on its own, ordered from least to most.
enum class TarvikAutonomy { observe, suggest, edit, execute, autonomous };

template <>
struct tarvik::EnumNames<TarvikAutonomy> {
    static constexpr std::array<std::pair<TarvikAutonomy, std::string_view>, 5> table{{
        {TarvikAutonomy::observe, "observe"},
        {TarvikAutonomy::suggest, "suggest"},
        {TarvikAutonomy::edit, "edit"},
        {TarvikAutonomy::execute, "execute"},
        {TarvikAutonomy::autonomous, "autonomous"},
    }};
};
