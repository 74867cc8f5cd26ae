/*
 * Runs one mission from the command line without a window. The arguments become a launch, which is
 * checked for a known model, a stored session and, if named, an existing team before work starts.
 * The mission then runs on a worker thread that prints its events, while the calling thread sleeps
 * until the run ends or an interrupt arrives. Only after joining the worker does the caller read
 * the result, print the summary and derive the exit status.
 */
#include "TarvikMacApp/Missions/MissionLaunch.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/Account/OrbAuth.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/TeamMission.hpp"
#include "TarvikMacApp/Teams/OrbTeamStore.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/ModelCatalogue/Model.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace {

// Flushes after each text so events show up at once even when the output is a pipe or a file.
void launchPrint(std::FILE* out, const std::string& text)
{
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

} // namespace

// Only the task is required. Without "-in" the work happens in the temporary folder, and an empty
// team name means a single worker.
std::optional<TarvikMissionLaunch> TarvikMissionLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto task = arguments.value("-mission");
    if (!task)
        return std::nullopt;
    const auto folder = arguments.value("-in");
    return TarvikMissionLaunch{*task, folder ? std::filesystem::path(*folder) : tarvik::folders::temporary(),
                               arguments.value("-model").value_or("Claude Haiku 4.5"),
                               arguments.value("-team").value_or("")};
}

TarvikDoneCriteria TarvikMissionLaunch::contract()
{
    return {{{"exists", "The file the person asked for exists", std::nullopt, {}},
             {"runs", "Running it produces the output asked for", std::nullopt, {}}},
            {}};
}

// Passed only to the single worker; a team's run is given no grant from here.
TarvikAgentGrant TarvikMissionLaunch::grant()
{
    return TarvikAgentGrant({{TarvikCapability::readFiles, TarvikPermission::allowed},
                             {TarvikCapability::writeFiles, TarvikPermission::allowed},
                             {TarvikCapability::runCommands, TarvikPermission::allowed},
                             {TarvikCapability::runTests, TarvikPermission::allowed}});
}

std::string TarvikMissionLaunch::eventLine(const TarvikRunEvent& event)
{
    return "  \u00B7 " + event.text() + "\n";
}

std::string TarvikMissionLaunch::summary(const TarvikRun& run)
{
    std::string text = "\nmission: " + std::string(tarvik::rawName(run.runState)) + "\n";
    text += "outcome: " + std::string(tarvik::rawName(run.outcome())) + "\n";
    // A run without a budget is reported as having spent 0 tokens.
    text += "spent:   " + std::to_string(run.budget ? run.budget->spent : 0) + " tokens\n";
    text += "touched: " + tarvik::text::joined(std::vector<std::string>(run.touched.begin(), run.touched.end()), ", ") +
            "\n";
    if (run.stoppedBecause)
        text += "reason:  " + *run.stoppedBecause + "\n";
    for (const TarvikVerification& verification : run.verifications) {
        text += std::string("verified by a different agent: ") + (verification.isSelfJudged() ? "false" : "true") +
                "\n";
        for (const auto& condition : verification.contract.all()) {
            // `met` has three states: no value means the condition was not decided, which is
            // printed apart from a failure.
            const char* mark = !condition.met ? "UNKNOWN" : *condition.met ? "PASS" : "FAIL";
            text += std::string("  [") + mark + "] " + condition.text + "\n";
        }
    }
    return text;
}

std::optional<std::string> TarvikMissionLaunch::refusal() const
{
    if (TarvikModel::isWired(model))
        return std::nullopt;
    const auto& names = TarvikModel::wiredModels();
    return "There is no model called \"" + model +
           "\". Name one of: " + tarvik::text::joined(std::vector<std::string>(names.begin(), names.end()), ", ") +
           ".\n";
}

// Returns 2 when the model or team is unknown, 1 when nobody is signed in, and otherwise the
// status of the finished run. The model is checked first, before any session is restored.
int TarvikMissionLaunch::run(int interrupt, std::FILE* out) const
{
    if (const auto refused = refusal()) {
        launchPrint(stderr, *refused);
        return 2;
    }
    // Declared before `auth`, which is built on it, so that it is destroyed after it.
    tarvik::MainQueue queue;
    TarvikOrbAuth auth(queue, std::make_shared<tarvik::http::CurlHttpClient>());
    auth.restore();
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn) {
        launchPrint(stderr, signInNeeded);
        return 1;
    }
    std::optional<TarvikTeam> chosenTeam;
    if (!team.empty()) {
        const TarvikOrbTeamStore own(TarvikOrbTeamStore::url(std::optional<std::string_view>(auth.stage().text)));
        chosenTeam = TarvikTeamMission::find(team, TarvikTeamMission::teams(own.teams()));
        if (!chosenTeam) {
            launchPrint(out, "No team is called " + team + ".\n");
            return 2;
        }
    }

    // The counter starts at 0, so the descriptor becomes readable only when the worker writes to
    // it. EFD_CLOEXEC keeps it out of programs the mission starts.
    const int finished = ::eventfd(0, EFD_CLOEXEC);
    std::optional<TarvikRun> result;
    // The thread uses `result`, `auth`, `chosenTeam` and `finished` by reference, so they are
    // declared before it and outlive it.
    std::jthread mission([&](std::stop_token stop) {
        // The token request carries the same stop token, so a cancelled run can also give up while
        // waiting for the account.
        const auto token = [&auth, stop] { return auth.accessToken(stop); };
        const auto print = [out](const TarvikRunEvent& event) { launchPrint(out, eventLine(event)); };
        if (chosenTeam)
            result = TarvikTeamMission{folder, token, print, std::nullopt}.run(task, *chosenTeam, model, contract(),
                                                                               TarvikBudget::mission(), stop);
        else
            result = TarvikMissionRunner{folder, token, print, std::nullopt}.run(task, model, contract(), grant(),
                                                                                 TarvikBudget::mission(), stop);
        // An eventfd takes writes of eight bytes, hence the 64-bit value. It is written after
        // `result` is set, as the sign that the run is over.
        const std::uint64_t one = 1;
        static_cast<void>(::write(finished, &one, sizeof one));
    });
    // Waits for the end of the run or the quit signal, whichever comes first; after the signal
    // the run ends promptly, cancelled, and its record is still printed.
    pollfd waits[2] = {{finished, POLLIN, 0}, {interrupt, POLLIN, 0}};
    // A negative `interrupt` means there is none, and only the first entry is polled. A poll
    // broken off by a signal handler (EINTR) is started again.
    while (::poll(waits, interrupt >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    // When both are ready the run has already ended, so it is not cancelled.
    if (!(waits[0].revents & POLLIN))
        mission.request_stop();
    // The join makes `result` complete and visible to this thread, and the descriptor may be
    // closed only once the worker can no longer write to it.
    mission.join();
    ::close(finished);
    launchPrint(out, summary(*result));
    return exitStatus(*result);
}
