#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"

// Who set a permission, and when.
struct TarvikPermissionAuthority {
    enum class Source { human, roleDefault };

    Source source = Source::human;
    tarvik::Date at;

    static TarvikPermissionAuthority human(tarvik::Date at) { return {Source::human, at}; }

    friend bool operator==(const TarvikPermissionAuthority&, const TarvikPermissionAuthority&) = default;
};

template <>
struct tarvik::EnumNames<TarvikPermissionAuthority::Source> {
    using S = TarvikPermissionAuthority::Source;
    static constexpr std::array<std::pair<S, std::string_view>, 2> table{{
        {S::human, "human"},
        {S::roleDefault, "roleDefault"},
    }};
};
