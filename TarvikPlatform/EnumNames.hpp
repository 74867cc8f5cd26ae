#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarvik {

// The raw names of an enumeration without payloads. The enumeration and its names come from one
// list, so that a case and its text cannot drift apart:
//
//     #define TARVIK_ENUMERATE_TRUST(X) X(trusted) X(untrusted)
//     enum class TarvikTrust { TARVIK_ENUMERATE_TRUST(TARVIK_ENUM_CASE) };
//     TARVIK_ENUM_NAMES(TarvikTrust, TARVIK_ENUMERATE_TRUST)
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

#define TARVIK_ENUM_CASE(name) name,
// The names alone, for readers that look a case up by its position.
#define TARVIK_ENUM_NAME(name) std::string_view(#name),
#define TARVIK_ENUM_NAME_ENTRY(name) std::pair{Enumeration::name, std::string_view(#name)},
// At global scope, after the enumeration.
#define TARVIK_ENUM_NAMES(Enum, ENUMERATE)                                                                             \
    template <>                                                                                                        \
    struct tarvik::EnumNames<Enum> {                                                                                   \
        using Enumeration = Enum;                                                                                      \
        static constexpr std::array table{ENUMERATE(TARVIK_ENUM_NAME_ENTRY)};                                          \
    };

// For a list whose cases carry a raw name of their own, X(case, "raw name"): a case whose raw name
// cannot be a C++ name.
#define TARVIK_ENUM_SPELLED_CASE(name, rawName) name,
#define TARVIK_ENUM_SPELLED_ENTRY(name, rawName) std::pair{Enumeration::name, std::string_view(rawName)},
#define TARVIK_ENUM_NAMES_SPELLED(Enum, ENUMERATE)                                                                     \
    template <>                                                                                                        \
    struct tarvik::EnumNames<Enum> {                                                                                   \
        using Enumeration = Enum;                                                                                      \
        static constexpr std::array table{ENUMERATE(TARVIK_ENUM_SPELLED_ENTRY)};                                       \
    };
