#pragma once

#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

class TarvikAgentGrant;

namespace tarvik {
class LaunchArguments;
}

// The headless mission of the command line: "-mission <task> [-in <folder>] [-model <name>]
// [-team <team name or id>]"; with a team, the team does the work instead of one worker.
// Runs without a window, prints each event as it happens and the record at the end, and ends
// with status 0 only for a verified outcome.
struct TarvikMissionLaunch {
    std::string task;
    std::filesystem::path folder;
    std::string model;
    std::string team;

    // Nothing unless "-mission" is followed by a task.
    static std::optional<TarvikMissionLaunch> from(const tarvik::LaunchArguments& arguments);
    // What "done" means for a mission from the command line.
    static TarvikDoneCriteria contract();
    // What its worker may do: read and write files, run commands and tests.
    static TarvikAgentGrant grant();
    // The line printed for one event.
    static std::string eventLine(const TarvikRunEvent& event);
    // The lines printed once the run has ended.
    static std::string summary(const TarvikRun& run);
    static int exitStatus(const TarvikRun& run) { return run.outcome() == TarvikVerificationStatus::verified ? 0 : 1; }
    // Printed instead of a run when no session is stored: every model call goes through the account.
    static constexpr const char* signInNeeded =
        "A mission reaches its model through your account, so signing in is needed first: open ViruviRedaro, sign "
        "in, then run the mission again.\n";
    // Why the launch cannot run as asked (a model the catalogue does not know), or nothing.
    std::optional<std::string> refusal() const;

    // Signs in with the stored session, runs the mission on a worker thread and prints to `out`;
    // `interrupt` becoming readable (the quit signals' pipe) cancels the run, whose record is
    // printed all the same. Returns the exit status.
    int run(int interrupt, std::FILE* out) const;
};
