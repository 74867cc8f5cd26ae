#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>

#define TARVIK_ENUMERATE_BETA_TESTER_STATE(X) X(invited) X(installed) X(opened)
// How far a beta tester has come, in the usual order; the record lets any state follow any other.
enum class TarvikBetaTesterState { TARVIK_ENUMERATE_BETA_TESTER_STATE(TARVIK_ENUM_CASE) };

// One person invited to try a project's builds.
struct TarvikBetaTester {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    std::string email{};
    std::optional<std::string> deviceUDID{};
    TarvikBetaTesterState state = TarvikBetaTesterState::invited;
    std::optional<tarvik::Uuid> lastBuildID{};

    friend bool operator==(const TarvikBetaTester&, const TarvikBetaTester&) = default;
};

// One note a tester sent back.
struct TarvikTesterFeedback {
    tarvik::Uuid id{};
    tarvik::Uuid projectID{};
    tarvik::Uuid testerID{};
    std::string text{};
    std::optional<std::string> screenshotURL{}; // an absolute address text
    std::string deviceInfo{};
    tarvik::Date createdAt{};

    friend bool operator==(const TarvikTesterFeedback&, const TarvikTesterFeedback&) = default;
};

TARVIK_ENUM_NAMES(TarvikBetaTesterState, TARVIK_ENUMERATE_BETA_TESTER_STATE)

template <>
struct std::hash<TarvikBetaTester> {
    std::size_t operator()(const TarvikBetaTester& tester) const noexcept;
};

template <>
struct std::hash<TarvikTesterFeedback> {
    std::size_t operator()(const TarvikTesterFeedback& feedback) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikBetaTester> {
    static Value encode(const TarvikBetaTester& tester);
    static TarvikBetaTester decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikTesterFeedback> {
    static Value encode(const TarvikTesterFeedback& feedback);
    static TarvikTesterFeedback decode(const Value& value, const Path& path);
};
