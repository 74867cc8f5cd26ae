/*
 * Turns the launch arguments into a checked set of rates and waits, then plays one simulated build
 * from start to end on the calling thread. The mock repositories deliver their streams through a
 * single queue, and the run pumps that queue until each phase has what the next one needs: first
 * the project list, then the ended states together with the finished build, then the ended reply.
 * The callbacks fill local variables of the run, which the pumping loop tests. Each record is
 * printed as a label followed by its JSON, and the finished build's state decides the exit status.
 */
#include "TarvikMacApp/Entry/BuildSimLaunch.hpp"

#include "TarvikKit/ProjectRecords/MockBuildRepository.hpp"
#include "TarvikKit/ProjectRecords/MockConversationRepository.hpp"
#include "TarvikKit/ProjectRecords/MockProjectRepository.hpp"
#include "TarvikKit/ProjectRecords/TarvikShared.hpp"
#include "TarvikKit/ProjectRecords/Version.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/SampleRecords.hpp"
#include "TarvikPlatform/Json.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr std::string_view flag = "-buildsim";

// A number given after `name`: absent when the flag is not there; the sentence of refusal when it
// is not a number from `least` to `most`.
std::variant<std::optional<double>, std::string> number(const tarvik::LaunchArguments& arguments, std::string_view name,
                                                        double least, double most, bool leastIncluded)
{
    // The outer variant separates a refusal from an answer, and the inner optional separates a
    // flag left out from one given, so the caller can keep its default for the former.
    if (!arguments.has(name))
        return std::nullopt;
    const auto text = arguments.value(name);
    double value = 0;
    const auto* end = text ? text->data() + text->size() : nullptr;
    // The parse must stop exactly at the end of the text, so "0.5x" is refused, and the finite
    // test turns away "nan", which the range comparisons would let through.
    if (!text || text->empty() || std::from_chars(text->data(), end, value).ptr != end || !std::isfinite(value) ||
        value > most || value < least || (!leastIncluded && value == least))
        return "-buildsim: " + std::string(name) + " takes a number " + (leastIncluded ? "from " : "above ") +
               std::to_string(int(least)) + " to " + std::to_string(int(most)) + ".";
    return value;
}

// Where the widget would show the build: the stage a running state names is in progress and those
// before it are done; a failure stops the stage that was in progress. `current` carries the stage
// in progress from one state to the next.
TarvikWidgetSnapshot snapshotOf(const TarvikBuildState& state, const std::string& projectName,
                                const std::string& version, std::chrono::duration<double> stage,
                                std::chrono::duration<double> elapsed, std::size_t& current)
{
    // The caller keeps `current` between calls because a failed state is not asked for its stage
    // here: the index left by the last running state marks the step that failed. If that index is
    // 2, steps 0 and 1 show as done, step 2 as failed and the later ones as pending.
    const auto& stages = TarvikMockBuildRepository::stages;
    TarvikBuildStage shown = TarvikBuildStage::planning;
    const char* currentState = "pending";
    if (const auto* running = state.as<TarvikBuildState::Running>()) {
        // A stage name that matches no entry leaves `current` where it was.
        for (std::size_t index = 0; index < stages.size(); ++index)
            if (stages[index] == running->stage)
                current = index;
        shown = running->stage == "Signing" ? TarvikBuildStage::signing : TarvikBuildStage::building;
        currentState = "running";
    } else if (state.as<TarvikBuildState::Succeeded>()) {
        shown = TarvikBuildStage::done;
        // Moving to the last index makes the loop below mark every earlier step done, and the last
        // one takes "done" from `currentState`.
        current = stages.size() - 1;
        currentState = "done";
    } else if (state.as<TarvikBuildState::Failed>()) {
        shown = TarvikBuildStage::failed;
        currentState = "failed";
    }
    char took[32];
    // Each finished step shows the configured stage length, not a measured time: 0.4 gives "0.4s".
    std::snprintf(took, sizeof took, "%.1fs", stage.count());
    std::vector<TarvikStepSnapshot> steps;
    for (std::size_t index = 0; index < stages.size(); ++index) {
        if (index < current)
            steps.push_back({std::string(stages[index]), "done", took});
        else if (index == current)
            steps.push_back({std::string(stages[index]), currentState,
                             shown == TarvikBuildStage::done ? std::optional<std::string>(took) : std::nullopt});
        else
            steps.push_back({std::string(stages[index]), "pending", std::nullopt});
    }
    // The step number counts from one, so index 2 is shown as 3, while the elapsed time drops its
    // fraction: 2.9 seconds reads "2s".
    return {projectName,
            version,
            shown,
            std::int64_t(current + 1),
            std::int64_t(stages.size()),
            std::string(stages[current]),
            std::move(steps),
            std::to_string(std::int64_t(elapsed.count())) + "s",
            tarvik::SystemClock::shared().now()};
}

void printLine(std::FILE* out, const std::string& label, const tarvik::json::Value& value)
{
    std::fprintf(out, "%s %s\n", label.c_str(), tarvik::json::dump(value).c_str());
    // Flushing after each line lets a reader on a pipe follow the run while it is still going.
    std::fflush(out);
}

// Pumps `queue` on this thread until `done` holds.
void pumpUntil(tarvik::MainQueue& queue, const std::function<bool()>& done)
{
    // The condition is tested before the first wait, so a condition that already holds returns at
    // once. The callbacks run inside the drain on this thread, which is why they can change the
    // caller's locals without a lock.
    while (!done())
        queue.waitAndDrain(std::chrono::milliseconds(50));
}

} // namespace

std::variant<TarvikBuildSimLaunch, std::string> TarvikBuildSimLaunch::from(const tarvik::LaunchArguments& arguments)
{
    TarvikBuildSimLaunch launch;
    // A failure rate may be 0 or 1 themselves, whereas the two waits must be above 0.
    const auto fail = number(arguments, "-fail", 0, 1, true);
    const auto stage = number(arguments, "-stage", 0, longestWait, false);
    const auto poll = number(arguments, "-poll", 0, longestWait, false);
    // Refusals are reported in the order fail, stage, poll. Once this loop has passed, none of the
    // three holds a string, so the `std::get<0>` calls below cannot throw.
    for (const auto* given : {&fail, &stage, &poll})
        if (const auto* refusal = std::get_if<std::string>(given))
            return *refusal;
    launch.failureRate = std::get<0>(fail).value_or(launch.failureRate);
    launch.stage = std::chrono::duration<double>(std::get<0>(stage).value_or(launch.stage.count()));
    launch.poll = std::chrono::duration<double>(std::get<0>(poll).value_or(launch.poll.count()));
    if (arguments.has("-say")) {
        const auto text = arguments.value("-say");
        if (!text)
            return std::string("-buildsim: -say takes the text to send.");
        launch.say = *text;
    }
    return launch;
}

int TarvikBuildSimLaunch::run(std::FILE* out) const
{
    using Duration = tarvik::MainQueue::Duration;
    // The cast to the queue's own duration type drops any fraction finer than its tick.
    const auto stageDuration = std::chrono::duration_cast<Duration>(stage);
    const auto pollInterval = std::chrono::duration_cast<Duration>(poll);
    tarvik::MainQueue queue;

    TarvikMockProjectRepository projects(TarvikMockProjectRepository::defaultSeed(), pollInterval);
    std::optional<std::vector<TarvikProjectRecord>> listed;
    auto projectStream = projects.projects();
    // Only the first list is kept; later deliveries before the cancel are ignored.
    projectStream.forEach(queue.poster(), [&](std::vector<TarvikProjectRecord> list) {
        if (!listed)
            listed = std::move(list);
    });
    pumpUntil(queue, [&] { return listed.has_value(); });
    projectStream.cancel();
    for (const TarvikProjectRecord& project : *listed)
        printLine(out, "project", tarvik::json::encode(project));
    // This is a reference into `listed`, so that list must stay unchanged until the run ends.
    const TarvikProjectRecord& project = listed->front();

    const TarvikProjectVersion version{tarvik::Uuid::random(),
                                       project.id,
                                       std::nullopt,
                                       1,
                                       "First version",
                                       "The sample project as it stands",
                                       tarvik::SystemClock::shared().now()};
    printLine(out, "version", tarvik::json::encode(version));
    const std::string shownVersion = "1.0 (" + std::to_string(version.index) + ")";

    TarvikMockBuildRepository builds(failureRate, stageDuration, pollInterval);
    std::optional<TarvikBuild> finished;
    const auto started = std::chrono::steady_clock::now();
    auto buildStream = builds.builds(project.id);
    // The build is started before the callback is attached, because the callback compares ids with
    // `made`.
    const TarvikBuild made = builds.startBuild(project.id, version.id, TarvikBuildTarget::simulator);
    buildStream.forEach(queue.poster(), [&](std::vector<TarvikBuild> list) {
        printLine(out, "builds", tarvik::json::encode(list));
        for (const TarvikBuild& build : list)
            if (build.id == made.id && build.state.isTerminal())
                finished = build;
    });
    bool statesEnded = false;
    // Shared by all the state callbacks, this index is what lets a failure be placed at the stage
    // that was running.
    std::size_t current = 0;
    auto stateStream = builds.states(made.id);
    stateStream.forEach(
        queue.poster(),
        [&](TarvikBuildState state) {
            printLine(out, "state", tarvik::json::encode(state));
            // The snapshot is written and then read back, so the widget line shows what the store
            // returns rather than what was handed to it.
            TarvikSnapshotStore::write(snapshotOf(state, project.name, shownVersion, stage,
                                                  std::chrono::steady_clock::now() - started, current));
            const auto read = TarvikSnapshotStore::read();
            printLine(out, "widget", read ? tarvik::json::encode(*read) : tarvik::json::Value());
        },
        [&] { statesEnded = true; });
    // Both conditions are needed: the states and the build lists are separate streams, and
    // `finished` is dereferenced right after this.
    pumpUntil(queue, [&] { return statesEnded && finished; });
    buildStream.cancel();
    printLine(out, "build", tarvik::json::encode(*finished));

    TarvikMockConversationRepository conversation(stageDuration);
    bool replied = false;
    auto messages = conversation.send(say, tarvik::Uuid::random());
    messages.forEach(
        queue.poster(), [&](TarvikMessage message) { printLine(out, "message", tarvik::json::encode(message)); },
        [&] { replied = true; });
    pumpUntil(queue, [&] { return replied; });

    for (const std::string& line : TarvikSampleRecords::lines(project.id))
        std::fprintf(out, "%s\n", line.c_str());
    // The sample lines bypass `printLine`, so they are flushed together here.
    std::fflush(out);
    return finished->state.as<TarvikBuildState::Succeeded>() ? 0 : 1;
}
