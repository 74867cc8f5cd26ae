#pragma once

#include "TarvikKit/ProjectRecords/BuildRepository.hpp"
#include "TarvikKit/ProjectRecords/SampleClocks.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

// Builds in memory through a simulated pipeline of five stages, serialised on a queue of its own:
// any thread may call it. Each stage's wait is a timer of that queue, so the streams' looks and
// other calls interleave with a running build. Destroying the repository drops its timers: a build
// still running stops where it is, and its open streams finish.
class TarvikMockBuildRepository final : public TarvikBuildRepository {
public:
    using Duration = tarvik::MainQueue::Duration;

    static constexpr std::array<std::string_view, 5> stages = {"Resolving dependencies", "Compiling", "Linking",
                                                               "Signing", "Packaging"};
    // The maker's preview address; a finished build's product and log are under it.
    static constexpr std::string_view previewAddress = "https://preview.viruviredaro.app/";

    // `failureRate` is the chance, from 0 to 1, that a build fails at one of its stages.
    TarvikMockBuildRepository(double failureRate, Duration stageDuration, Duration pollInterval,
                              tarvik::SampleClocks clocks = tarvik::SampleClocks::system());
    ~TarvikMockBuildRepository() override;
    TarvikMockBuildRepository(const TarvikMockBuildRepository&) = delete;
    TarvikMockBuildRepository& operator=(const TarvikMockBuildRepository&) = delete;

    // The one message of a failed build, whichever stage failed.
    static const TarvikBuildDiagnostic& failureDiagnostic();

    tarvik::Stream<std::vector<TarvikBuild>> builds(const tarvik::Uuid& projectID) override;
    // The build as made, queued; its pipeline starts at once. The ids are not checked.
    TarvikBuild startBuild(const tarvik::Uuid& projectID, const tarvik::Uuid& versionID,
                           TarvikBuildTarget target) override;
    // For an id it does not hold, nothing is delivered until the consumer ends the stream.
    tarvik::Stream<TarvikBuildState> states(const tarvik::Uuid& buildID) override;

private:
    // The rest of one build's pipeline, on the queue.
    struct Run {
        tarvik::Uuid buildID;
        std::optional<std::size_t> failingStage;
        tarvik::MonotonicClock::TimePoint start;
    };
    void waitForStage(const Run& run, std::size_t stage);
    void finishStage(const Run& run, std::size_t stage);
    TarvikBuild* find(const tarvik::Uuid& buildID);

    std::vector<TarvikBuild> m_storage;
    const double m_failureRate;
    const Duration m_stageDuration;
    const tarvik::SampleClocks m_clocks;
    tarvik::StreamRegistry m_streams;
    // Binds the queue declared after it, which it uses only once the queue runs.
    tarvik::StreamPolls m_polls;
    // The waiting stage of each running build, by build id.
    std::unordered_map<tarvik::Uuid, tarvik::MainQueue::Timer> m_pipelines;
    // Last, so that it stops before the state its jobs use goes.
    tarvik::SerialQueue m_queue;
};
