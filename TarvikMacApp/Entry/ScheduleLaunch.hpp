#pragma once

#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Schedule/ScheduleRunner.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik {
class LaunchArguments;
}

// "viruviredaro -schedules FILE [-in FOLDER] [-model NAME] [-once]": the agent schedules of FILE run
// on this machine without a window, each run a mission on the schedule's brief. A tick at once,
// then one a minute after each tick ends (-once: the one tick); a run that succeeds wakes the
// schedules waiting for a finished task, one that fails those waiting for a failed run. FILE is
// written back after each tick and wake. SIGINT or SIGTERM ends it after the tick in progress,
// whose mission is cancelled, with status 0.
struct TarvikScheduleLaunch {
    std::filesystem::path file;
    // Absent: each run works in a fresh private folder of its own.
    std::optional<std::filesystem::path> folder;
    std::string model;
    bool once = false;

    static constexpr int refusedStatus = 2;
    static constexpr std::size_t fileLimit = 1024 * 1024;
    static constexpr std::size_t schedulesLimit = 1000;

    // The schedules of a file, read field by field with defaults, and one line for each default
    // taken; or the sentence saying why the file cannot be used.
    struct Document {
        std::vector<TarvikAgentSchedule> schedules;
        std::vector<std::string> defaults;
    };
    static std::variant<Document, std::string> read(const std::filesystem::path& file, tarvik::Date now);

    // The launch the arguments ask for, or the sentence saying why it cannot be done.
    static std::variant<TarvikScheduleLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    // What a finished mission tells its schedule: a failure when it was cancelled or its worker's
    // model gave it nothing to work with; otherwise a finding when it changed files or its contract
    // was not met, and none when it changed nothing and passed.
    static TarvikScheduleRunner::Answer answer(const TarvikAgentSchedule& schedule, const TarvikRun& run,
                                               tarvik::Date now);
    // "tick 09:00 — due 5, ran 2, spoke 1, failed 0", the time in this machine's zone.
    static std::string tickLine(const TarvikTick& tick);

    // Signs in with the stored session and runs the schedules; `interrupt` becoming readable (the
    // quit signals' pipe) stops them. Returns the exit status.
    int run(int interrupt, std::FILE* out) const;
};
