#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
class UserDefaults;
}

// The app group the application shares with its widget, and its user-defaults suite.
struct TarvikAppGroup {
    // The application's own identifier as built: this desktop gives a program no bundle identifier
    // of its own, so this is what the group is named after.
    static constexpr std::string_view applicationIdentifier = "app.tarvik.viruviredaro";

    // "group." and `bundleIdentifier` without one trailing ".widgets", so that the application and
    // its widget program name the same group.
    static std::string groupFor(std::string_view bundleIdentifier);
    // The application's group, formed once per process.
    static const std::string& identifier();
    // The group's suite, opened anew on each call; nothing when it cannot be opened.
    static std::shared_ptr<tarvik::UserDefaults> defaults();
};

#define TARVIK_ENUMERATE_BUILD_STAGE(X) X(planning) X(building) X(signing) X(done) X(failed)
enum class TarvikBuildStage { TARVIK_ENUMERATE_BUILD_STAGE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikBuildStage, TARVIK_ENUMERATE_BUILD_STAGE)

// One step of a build as the widget shows it: times are finished texts ("4s").
struct TarvikStepSnapshot {
    std::string title;
    // Free text; the sample uses "done", "running" and "pending".
    std::string state;
    std::optional<std::string> duration;

    friend bool operator==(const TarvikStepSnapshot&, const TarvikStepSnapshot&) = default;
};

template <>
struct std::hash<TarvikStepSnapshot> {
    std::size_t operator()(const TarvikStepSnapshot& step) const noexcept;
};

// The progress of one build as the widget shows it. Nothing checks that the step fields agree.
struct TarvikWidgetSnapshot {
    std::string projectName;
    // As shown: "1.0 (5)".
    std::string version;
    TarvikBuildStage stage = TarvikBuildStage::planning;
    std::int64_t stepIndex = 0;
    std::int64_t stepCount = 0;
    std::string stepTitle;
    std::vector<TarvikStepSnapshot> steps;
    std::string elapsed;
    tarvik::Date updatedAt;

    // A build of "Habit Tracker" on its third step of four, made once per process.
    static const TarvikWidgetSnapshot& sample();
};

template <>
struct tarvik::json::Coding<TarvikStepSnapshot> {
    static Value encode(const TarvikStepSnapshot& value);
    static TarvikStepSnapshot decode(const Value& value, const Path& path);
};

// Read strictly: every key present, the stage one of the five texts.
template <>
struct tarvik::json::Coding<TarvikWidgetSnapshot> {
    static Value encode(const TarvikWidgetSnapshot& value);
    static TarvikWidgetSnapshot decode(const Value& value, const Path& path);
};

// The latest snapshot, under "widget.snapshot" of the group's suite. Fails silently: a write that
// cannot be made does nothing, a read that cannot be made gives nothing.
struct TarvikSnapshotStore {
    static constexpr std::string_view key = "widget.snapshot";

    static void write(const TarvikWidgetSnapshot& snapshot);
    static std::optional<TarvikWidgetSnapshot> read();
};
