#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What becomes of a dynamically created agent once its work is done.
enum class TarvikAgentDisposition { discard, archive, keep };

template <>
struct tarvik::EnumNames<TarvikAgentDisposition> {
    static constexpr std::array<std::pair<TarvikAgentDisposition, std::string_view>, 3> table{{
        {TarvikAgentDisposition::discard, "discard"},
        {TarvikAgentDisposition::archive, "archive"},
        {TarvikAgentDisposition::keep, "keep"},
    }};
};
