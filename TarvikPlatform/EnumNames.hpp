#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarvik {

// The raw names of an enumeration without payloads. Specialise beside the enumeration:
//
//     enum class TarvikTrust { trusted, untrusted };
//     template<> struct tarvik::EnumNames<TarvikTrust> {
//         static constexpr std::array<std::pair<TarvikTrust, std::string_view>, 2> table{{
//             {TarvikTrust::trusted, "trusted"}, {TarvikTrust::untrusted, "untrusted"}}};
//     };
//
// JSON then writes the enumeration as its raw name with no further code.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires
{
    EnumNames<E>::table;
};

template <NamedEnum E>
constexpr std::string_view rawName(E value)
{
    for (const auto& [candidate, name] : EnumNames<E>::table)
        if (candidate == value)
            return name;
    return {};
}

template <NamedEnum E>
constexpr std::optional<E> enumFromRawName(std::string_view name)
{
    for (const auto& [candidate, candidateName] : EnumNames<E>::table)
        if (candidateName == name)
            return candidate;
    return std::nullopt;
}

} // namespace tarvik
