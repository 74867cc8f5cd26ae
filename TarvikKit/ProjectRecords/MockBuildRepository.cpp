/*
 * Simulates builds as records in one vector whose states are moved on by queue timers. startBuild
 * settles in advance whether and where a build fails, stores it and arms the first wait;
 * waitForStage and finishStage then hand over to each other until a stage fails or the last one
 * succeeds. Nothing is pushed to the streams: their poll jobs read the same vector and deliver
 * what differs from their last look. The vector and the timer map are used only in jobs of the
 * queue, which takes the place of a lock.
 */
#include "TarvikKit/ProjectRecords/MockBuildRepository.hpp"

#include "TarvikKit/ProjectRecords/SecureDraw.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <chrono>

TarvikMockBuildRepository::TarvikMockBuildRepository(double failureRate, Duration stageDuration, Duration pollInterval,
                                                     tarvik::SampleClocks clocks)
    : m_failureRate(failureRate),
      m_stageDuration(stageDuration),
      m_clocks(clocks),
      m_polls(m_queue, pollInterval),
      m_queue(clocks.monotonic())
{}

// The body runs before any member is destroyed, so consumers get the end of their streams while
// the queue still exists.
TarvikMockBuildRepository::~TarvikMockBuildRepository()
{
    m_streams.finishAll();
}

const TarvikBuildDiagnostic& TarvikMockBuildRepository::failureDiagnostic()
{
    static const TarvikBuildDiagnostic diagnostic{
        TarvikBuildDiagnostic::Severity::error,
        "Code sign error: provisioning profile doesn't match any installed certificates",
        std::nullopt,
        std::nullopt,
    };
    return diagnostic;
}

// Call it only on the queue, and drop the pointer by the end of the job: a later startBuild may
// grow the vector and move its elements.
TarvikBuild* TarvikMockBuildRepository::find(const tarvik::Uuid& buildID)
{
    const auto found = std::find_if(m_storage.begin(), m_storage.end(),
                                    [&](const TarvikBuild& build) { return build.id == buildID; });
    return found == m_storage.end() ? nullptr : &*found;
}

TarvikBuild TarvikMockBuildRepository::startBuild(const tarvik::Uuid& projectID, const tarvik::Uuid& versionID,
                                                  TarvikBuildTarget target)
{
    const TarvikBuild made{tarvik::Uuid::random(), projectID, versionID, target, TarvikBuildState::queued()};
    std::optional<std::size_t> failingStage;
    // The outcome is drawn once, before the first stage. A rate of 0.2 gives about one build in
    // five a failing stage, an index from 0 to 4.
    if (tarvik::secureUniformUnit() < m_failureRate)
        failingStage = tarvik::secureUniformBelow(stages.size());
    // Waiting for the job means the build is held before its id is returned, so a call to states
    // with that id finds it.
    m_queue.sync([&] {
        m_storage.push_back(made);
        waitForStage({made.id, failingStage, m_clocks.monotonic().now()}, 0);
    });
    return made;
}

void TarvikMockBuildRepository::waitForStage(const Run& run, std::size_t stage)
{
    // The new timer takes the place of the one that just fired, so a build has at most one waiting
    // stage. The run is captured by value because startBuild passes a temporary.
    m_pipelines.insert_or_assign(run.buildID,
                                 m_queue.after(m_stageDuration, [this, run, stage] { finishStage(run, stage); }));
}

void TarvikMockBuildRepository::finishStage(const Run& run, std::size_t stage)
{
    // Needs no null check: builds are never removed from the vector, and a timer is armed only
    // after its build is stored.
    TarvikBuild* build = find(run.buildID);
    // An empty failingStage equals no index, so such a build passes each stage. With 2, the build
    // shows 0.2, then 0.4, and fails when the third wait ends.
    if (run.failingStage == stage) {
        build->state = TarvikBuildState::failed({failureDiagnostic()});
        m_pipelines.erase(run.buildID);
        return;
    }
    if (stage + 1 < stages.size()) {
        // Names the stage just finished and counts it as done: stage 0 gives 1/5 = 0.2, stage 3
        // gives "Signing" at 0.8.
        build->state = TarvikBuildState::running(std::string(stages[stage]), double(stage + 1) / double(stages.size()));
        waitForStage(run, stage + 1);
        return;
    }
    // The last stage ends the build in the same step, so nobody sees it running at 1.0.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_clocks.monotonic().now() - run.start);
    const std::string address = std::string(previewAddress) + tarvik::text::lowercased(run.buildID.string());
    build->state = TarvikBuildState::succeeded();
    // The cast above dropped the fraction of a second, so 7.9 seconds become 7000.
    build->durationMS = elapsed.count() * 1000;
    build->artifactURL = address;
    build->logsURL = address + "/logs";
    m_pipelines.erase(run.buildID);
}

tarvik::Stream<std::vector<TarvikBuild>> TarvikMockBuildRepository::builds(const tarvik::Uuid& projectID)
{
    auto channel = tarvik::StreamChannel<std::vector<TarvikBuild>>::make();
    m_streams.add(channel);
    m_polls.add(channel, [this, projectID, last = std::optional<std::vector<TarvikBuild>>()](
                             tarvik::StreamChannel<std::vector<TarvikBuild>>& feed) mutable {
        std::vector<TarvikBuild> current;
        std::copy_if(m_storage.begin(), m_storage.end(), std::back_inserter(current),
                     [&](const TarvikBuild& build) { return build.projectID == projectID; });
        // An empty `last` differs from every list, so the first look delivers even an empty one.
        if (last != current) {
            last = current;
            feed.yield(std::move(current));
        }
    });
    return tarvik::Stream<std::vector<TarvikBuild>>(std::move(channel));
}

tarvik::Stream<TarvikBuildState> TarvikMockBuildRepository::states(const tarvik::Uuid& buildID)
{
    auto channel = tarvik::StreamChannel<TarvikBuildState>::make();
    m_streams.add(channel);
    m_polls.add(channel, [this, buildID, last = std::optional<TarvikBuildState>()](
                             tarvik::StreamChannel<TarvikBuildState>& feed) mutable {
        const TarvikBuild* build = find(buildID);
        // Changes are seen only at a look, so a state that comes and goes between two looks is not
        // delivered.
        if (!build || last == build->state)
            return;
        last = build->state;
        feed.yield(build->state);
        // Finished only after the yield, so the last state is handed over before the stream ends.
        if (build->state.isTerminal())
            feed.finish();
    });
    return tarvik::Stream<TarvikBuildState>(std::move(channel));
}
