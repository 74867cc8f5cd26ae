#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The display records of a project's test builds and store releases: ready-to-show values the
// owner of the test-build screen supplies.

#define TARVIK_ENUMERATE_TESTER_STATES(X) X(invited) X(installed) X(opened)
enum class TarvikTesterState { TARVIK_ENUMERATE_TESTER_STATES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikTesterState, TARVIK_ENUMERATE_TESTER_STATES)

#define TARVIK_ENUMERATE_BETA_BUILD_STATES(X) X(live) X(replaced) X(expired)
enum class TarvikBetaBuildState { TARVIK_ENUMERATE_BETA_BUILD_STATES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikBetaBuildState, TARVIK_ENUMERATE_BETA_BUILD_STATES)

#define TARVIK_ENUMERATE_PUBLISH_STATES(X) X(inReview) X(live)
enum class TarvikPublishState { TARVIK_ENUMERATE_PUBLISH_STATES(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikPublishState, TARVIK_ENUMERATE_PUBLISH_STATES)

// The word the screen shows for a state.
std::string localizedWord(TarvikTesterState state);
std::string localizedWord(TarvikBetaBuildState state);
std::string localizedWord(TarvikPublishState state);

struct TarvikTester {
    tarvik::Uuid id;
    std::string name;
    TarvikTesterState state = TarvikTesterState::invited;
    friend bool operator==(const TarvikTester&, const TarvikTester&) = default;
};

struct TarvikBetaBuild {
    tarvik::Uuid id;
    std::string version;
    TarvikBetaBuildState state = TarvikBetaBuildState::live;
    std::string time;
    std::optional<std::string> timeLong;
    std::vector<TarvikTester> testers;
    std::int64_t notes = 0;
    friend bool operator==(const TarvikBetaBuild&, const TarvikBetaBuild&) = default;

    // Two fixed builds, the same for the life of the process: a live one and the one it replaced.
    static const std::vector<TarvikBetaBuild>& sample();
};

struct TarvikPublishedApp {
    tarvik::Uuid id;
    std::string name;
    std::string version;
    TarvikPublishState state = TarvikPublishState::inReview;
    std::string time;
    friend bool operator==(const TarvikPublishedApp&, const TarvikPublishedApp&) = default;
};
