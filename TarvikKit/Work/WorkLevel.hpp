#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// The level of a unit of work; a work item keeps the one it was made with.
enum class TarvikWorkLevel { mission, task, subtask, action };

template <>
struct tarvik::EnumNames<TarvikWorkLevel> {
    static constexpr std::array<std::pair<TarvikWorkLevel, std::string_view>, 4> table{{
        {TarvikWorkLevel::mission, "mission"},
        {TarvikWorkLevel::task, "task"},
        {TarvikWorkLevel::subtask, "subtask"},
        {TarvikWorkLevel::action, "action"},
    }};
};
