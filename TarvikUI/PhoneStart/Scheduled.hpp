#pragma once

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SharedVector.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One scheduled task of the phone-style screens: what to do, where its answer goes (a project or a
// chat, by display name only), how often and at what time, and whether the person paused it. It
// only describes the task: nothing here runs it, and it has nothing to do with the agent
// schedules of the desktop, which are a different record.
struct TarvikSchedule {
    enum class Cadence { daily, weekdays, weekly };
    enum class DestinationKind { project, chat };

    tarvik::Uuid id;
    std::string task;
    DestinationKind destinationKind = DestinationKind::project;
    std::string destinationName;
    Cadence cadence = Cadence::daily;
    // Not limited to a day's range; the screen offers 0–23 and 0–59.
    int hour = 0;
    int minute = 0;
    bool isPaused = false;
    std::optional<std::string> lastRun = std::nullopt;

    TarvikSchedule(tarvik::Uuid id, std::string task, DestinationKind destinationKind, std::string destinationName,
                   Cadence cadence, int hour, int minute, bool isPaused,
                   std::optional<std::string> lastRun = std::nullopt);
    // A task whose answer goes to the project named `project`.
    static TarvikSchedule forProject(tarvik::Uuid id, std::string task, std::string project, Cadence cadence, int hour,
                                     int minute, bool isPaused, std::optional<std::string> lastRun = std::nullopt);

    // Where and when, as the list shows it under the task: "Launch · Weekly 07:05".
    std::string summary() const;

    friend bool operator==(const TarvikSchedule&, const TarvikSchedule&) = default;
};

// The person's tasks in their order. Copies share the tasks until one of them changes, so the owner,
// the screen and each evaluation hold one list, and a pause copies it once.
using TarvikSchedules = tarvik::SharedVector<TarvikSchedule>;

namespace TarvikScheduleCadence {
inline constexpr std::array<TarvikSchedule::Cadence, 3> allCases{
    TarvikSchedule::Cadence::daily, TarvikSchedule::Cadence::weekdays, TarvikSchedule::Cadence::weekly};
std::string_view rawValue(TarvikSchedule::Cadence cadence);
// Exactly the raw values, in their letter case.
std::optional<TarvikSchedule::Cadence> fromRawValue(std::string_view raw);
std::string localizedName(TarvikSchedule::Cadence cadence);
} // namespace TarvikScheduleCadence

namespace TarvikScheduleDestination {
inline constexpr std::array<TarvikSchedule::DestinationKind, 2> allCases{TarvikSchedule::DestinationKind::project,
                                                                         TarvikSchedule::DestinationKind::chat};
std::string_view rawValue(TarvikSchedule::DestinationKind kind);
std::optional<TarvikSchedule::DestinationKind> fromRawValue(std::string_view raw);
std::string localizedName(TarvikSchedule::DestinationKind kind);
} // namespace TarvikScheduleDestination

template <>
struct std::hash<TarvikSchedule> {
    std::size_t operator()(const TarvikSchedule& schedule) const noexcept;
};

// A cadence is written as its raw value alone ("weekdays").
template <>
struct tarvik::json::Coding<TarvikSchedule::Cadence> {
    static constexpr std::string_view expected = "cadence";
    static Value encode(TarvikSchedule::Cadence cadence);
    static TarvikSchedule::Cadence decode(const Value& value, const Path& path);
};

// The person's scheduled tasks: a list to pause, resume or delete (after a confirmation), and a
// sheet that composes a new one. The tasks are the owner's: the screen changes the bound list and
// keeps only what is being composed; the projects and chats only give the destination names.
struct TarvikScheduledScreen {
    tarvik::views::Binding<TarvikSchedules> schedules;
    std::vector<TarvikProject> projects;
    std::vector<TarvikHistoryEntry> chats;
    std::function<void()> onBack = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
