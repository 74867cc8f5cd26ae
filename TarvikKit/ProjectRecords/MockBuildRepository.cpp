#include "TarvikKit/ProjectRecords/MockBuildRepository.hpp"

#include "TarvikKit/ProjectRecords/SecureDraw.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <chrono>

namespace TarvikKit {

MockBuildRepository::MockBuildRepository(double failureRate, Duration stageDuration, Duration pollInterval,
                                         SampleClocks clocks)
    : m_failureRate(failureRate),
      m_stageDuration(stageDuration),
      m_clocks(clocks),
      m_polls(m_queue, pollInterval),
      m_queue(clocks.monotonic())
{}

MockBuildRepository::~MockBuildRepository()
{
    m_streams.finishAll();
}

const Diagnostic& MockBuildRepository::failureDiagnostic()
{
    static const Diagnostic diagnostic{
        Diagnostic::Severity::error,
        "Code sign error: provisioning profile doesn't match any installed certificates",
        std::nullopt,
        std::nullopt,
    };
    return diagnostic;
}

Build* MockBuildRepository::find(const tarvik::Uuid& buildID)
{
    const auto found = std::find_if(m_storage.begin(), m_storage.end(),
                                    [&](const Build& build) { return build.id == buildID; });
    return found == m_storage.end() ? nullptr : &*found;
}

Build MockBuildRepository::startBuild(const tarvik::Uuid& projectID, const tarvik::Uuid& versionID, BuildTarget target)
{
    const Build made{tarvik::Uuid::random(), projectID, versionID, target, BuildState::queued()};
    std::optional<std::size_t> failingStage;
    if (secureUniformUnit() < m_failureRate)
        failingStage = secureUniformBelow(stages.size());
    m_queue.sync([&] {
        m_storage.push_back(made);
        waitForStage({made.id, failingStage, m_clocks.monotonic().now()}, 0);
    });
    return made;
}

void MockBuildRepository::waitForStage(const Run& run, std::size_t stage)
{
    m_pipelines.insert_or_assign(run.buildID,
                                 m_queue.after(m_stageDuration, [this, run, stage] { finishStage(run, stage); }));
}

void MockBuildRepository::finishStage(const Run& run, std::size_t stage)
{
    Build* build = find(run.buildID);
    if (run.failingStage == stage) {
        build->state = BuildState::failed({failureDiagnostic()});
        m_pipelines.erase(run.buildID);
        return;
    }
    if (stage + 1 < stages.size()) {
        build->state = BuildState::running(std::string(stages[stage]), double(stage + 1) / double(stages.size()));
        waitForStage(run, stage + 1);
        return;
    }
    // The last stage ends the build in the same step, so nobody sees it running at 1.0.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_clocks.monotonic().now() - run.start);
    const std::string address = std::string(previewAddress) + tarvik::text::lowercased(run.buildID.string());
    build->state = BuildState::succeeded();
    build->durationMS = elapsed.count() * 1000;
    build->artifactURL = address;
    build->logsURL = address + "/logs";
    m_pipelines.erase(run.buildID);
}

Stream<std::vector<Build>> MockBuildRepository::builds(const tarvik::Uuid& projectID)
{
    auto channel = StreamChannel<std::vector<Build>>::make();
    m_streams.add(channel);
    m_polls.add(channel, [this, projectID,
                          last = std::optional<std::vector<Build>>()](StreamChannel<std::vector<Build>>& feed) mutable {
        std::vector<Build> current;
        std::copy_if(m_storage.begin(), m_storage.end(), std::back_inserter(current),
                     [&](const Build& build) { return build.projectID == projectID; });
        if (last != current) {
            last = current;
            feed.yield(std::move(current));
        }
    });
    return Stream<std::vector<Build>>(std::move(channel));
}

Stream<BuildState> MockBuildRepository::states(const tarvik::Uuid& buildID)
{
    auto channel = StreamChannel<BuildState>::make();
    m_streams.add(channel);
    m_polls.add(channel, [this, buildID, last = std::optional<BuildState>()](StreamChannel<BuildState>& feed) mutable {
        const Build* build = find(buildID);
        if (!build || last == build->state)
            return;
        last = build->state;
        feed.yield(build->state);
        if (build->state.isTerminal())
            feed.finish();
    });
    return Stream<BuildState>(std::move(channel));
}

} // namespace TarvikKit
