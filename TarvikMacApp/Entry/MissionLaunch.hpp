#pragma once

#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Rules/RuleEngine.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class TarvikAgentGrant;

namespace tarvik {
class LaunchArguments;
}

// The headless mission of the command line: "-mission <task> [-in <folder>] [-model <name>]
// [-team <team name or id>] [-rules <rules.json>] [-resolve keep|once|change]"; with a team, the
// team does the work instead of one worker. The worker follows its built-in rules and those of the
// rules file; where the task runs against one of them, -resolve settles it.
// Runs without a window, prints each event as it happens and the record at the end, and ends
// with status 0 only for a verified outcome. Launch input it cannot act on ends it with a
// sentence and status 2, before anything is asked of a model.
struct TarvikMissionLaunch {
    std::string task;
    // Absent: a fresh private folder of its own, made when the run starts.
    std::optional<std::filesystem::path> folder;
    std::string model;
    std::string team;
    // The project's rules of `-rules`, in the file's order.
    std::optional<std::filesystem::path> rulesFile = std::nullopt;
    std::vector<TarvikRule> rules = {};
    TarvikRuleConflict::Resolution resolution = TarvikRuleConflict::Resolution::keepTheStandingRule;

    static constexpr int refusedStatus = 2;
    static constexpr std::size_t rulesFileLimit = 1024 * 1024;
    static constexpr std::size_t rulesLimit = 1000;

    // The rules a file holds (a JSON array of rules, every one read strictly), or the sentence
    // saying why they cannot be used.
    static std::variant<std::vector<TarvikRule>, std::string> readRules(const std::filesystem::path& file);
    // The task as a rule arriving from the person, to be tested against the standing rules.
    static TarvikRule taskRule(const std::string& task);
    // The rules the worker follows: its built-in rules and the file's, the task tested against
    // each. Every conflict is printed to `out` and settled as `resolution` says; a change to a rule
    // of the file is written back to it, while a built-in rule is set aside for this task only.
    std::vector<TarvikRule> settledRules(std::FILE* out) const;

    // The folder `-in` names, or the sentence saying why a mission cannot work there: none given,
    // missing, unreadable, not a folder or refused (see TarvikMacHere::folderRefusal).
    static std::variant<std::filesystem::path, std::string> chosenFolder(const tarvik::LaunchArguments& arguments);
    // A new folder of the run's own, "tarvik-mission-" and eight hexadecimal digits (0700), under
    // the temporary folder, or why none could be made. Kept after the run.
    static std::variant<std::filesystem::path, std::string> privateFolder();

    // The mission the arguments ask for, or the sentence saying why it cannot be done: no task,
    // an empty one, `-in` without a folder, or a folder that is missing, unreadable, not a folder
    // or refused (see TarvikMacHere::folderRefusal), a rules file that cannot be read, or a
    // resolution it does not know.
    static std::variant<TarvikMissionLaunch, std::string> from(const tarvik::LaunchArguments& arguments);
    // What "done" means for a mission from the command line.
    static TarvikDoneCriteria contract();
    // What its worker may do: read and write files, run commands and tests.
    static TarvikAgentGrant grant();
    // The lines printed for one run's events: an agent is named by the role or the team member it
    // was spawned as, in place of its identifier, from its spawning on. The runner calls from its
    // own threads.
    class EventLines {
    public:
        std::string operator()(const TarvikRunEvent& event);

    private:
        std::mutex m_mutex;
        // Each agent's identifier as events write it, and its name.
        std::vector<std::pair<std::string, std::string>> m_names;
    };
    // The lines printed once the run has ended.
    static std::string summary(const TarvikRun& run);
    static int exitStatus(const TarvikRun& run) { return run.outcome() == TarvikVerificationStatus::verified ? 0 : 1; }
    // Printed instead of a run when no session is stored: every model call goes through the account.
    static constexpr const char* signInNeeded =
        "A mission reaches its model through your account, so signing in is needed first: open ViruviRedaro, sign "
        "in, then run the mission again.\n";
    // Why the launch cannot run as asked (a model the catalogue does not know), or nothing.
    std::optional<std::string> refusal() const;

    // Signs in with the stored session, runs the mission on a worker thread and prints to `out`,
    // first "folder: " and the private folder it made when no folder was given;
    // `interrupt` becoming readable (the quit signals' pipe) cancels the run, whose record is
    // printed all the same, with the folder it worked in. Returns the exit status.
    int run(int interrupt, std::FILE* out) const;
};
