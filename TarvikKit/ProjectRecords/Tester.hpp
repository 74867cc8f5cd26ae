#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace TarvikKit {

#define TARVIK_ENUMERATE_TESTER_STATE(X) X(invited) X(installed) X(opened)
// How far a beta tester has come, in the usual order; the record lets any state follow any other.
enum class TesterState { TARVIK_ENUMERATE_TESTER_STATE(TARVIK_ENUM_CASE) };

// One person invited to try a project's builds.
struct Tester {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    std::string email{};
    std::optional<std::string> deviceUDID{};
    TesterState state = TesterState::invited;
    std::optional<tarvik::Uuid> lastBuildID{};

    friend bool operator==(const Tester&, const Tester&) = default;
};

// One note a tester sent back.
struct Feedback {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    tarvik::Uuid testerID{};
    std::string text{};
    std::optional<std::string> screenshotURL{}; // an absolute address text
    std::string deviceInfo{};
    tarvik::Date createdAt{};

    friend bool operator==(const Feedback&, const Feedback&) = default;
};

} // namespace TarvikKit

TARVIK_ENUM_NAMES(TarvikKit::TesterState, TARVIK_ENUMERATE_TESTER_STATE)

template <>
struct std::hash<TarvikKit::Tester> {
    std::size_t operator()(const TarvikKit::Tester& tester) const noexcept;
};

template <>
struct std::hash<TarvikKit::Feedback> {
    std::size_t operator()(const TarvikKit::Feedback& feedback) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikKit::Tester> {
    static Value encode(const TarvikKit::Tester& tester);
    static TarvikKit::Tester decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikKit::Feedback> {
    static Value encode(const TarvikKit::Feedback& feedback);
    static TarvikKit::Feedback decode(const Value& value, const Path& path);
};
