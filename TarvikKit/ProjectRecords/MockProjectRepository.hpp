#pragma once

#include "TarvikKit/ProjectRecords/MockRepositoryError.hpp"
#include "TarvikKit/ProjectRecords/ProjectRepository.hpp"
#include "TarvikKit/ProjectRecords/SampleClocks.hpp"

// The projects in memory only, starting from a seed, serialised on a queue of its own: any thread
// may call it. Each stream of `projects` looks at the list at once and then every poll interval,
// as a timer job of that queue, and delivers a list only when it differs from the last it gave.
class TarvikMockProjectRepository final : public TarvikProjectRepository {
public:
    using Duration = tarvik::MainQueue::Duration;

    // The seed is kept newest `updatedAt` first; projects updated at the same moment keep their order.
    TarvikMockProjectRepository(std::vector<TarvikProjectRecord> seed, Duration pollInterval,
                                tarvik::SampleClocks clocks = tarvik::SampleClocks::system());
    ~TarvikMockProjectRepository() override;
    TarvikMockProjectRepository(const TarvikMockProjectRepository&) = delete;
    TarvikMockProjectRepository& operator=(const TarvikMockProjectRepository&) = delete;

    // "Habit Tracker", "Coffee Landing" and "Slides", dated from the first use in the process.
    static const std::vector<TarvikProjectRecord>& defaultSeed();

    tarvik::Stream<std::vector<TarvikProjectRecord>> projects() override;
    // Throws TarvikMockRepositoryError::notFound() for an id it does not hold.
    TarvikProjectRecord project(const tarvik::Uuid& id) override;
    // Puts the new project first. The name is taken as given, empty or repeated.
    TarvikProjectRecord createProject(const std::string& name, TarvikProjectRecordKind kind) override;

private:
    // The owner of every sample project and every project made here, drawn once per process.
    static const tarvik::Uuid& ownerID();

    std::vector<TarvikProjectRecord> m_storage;
    // Counts the changes of m_storage.
    std::uint64_t m_revision = 0;
    const tarvik::SampleClocks m_clocks;
    tarvik::StreamRegistry m_streams;
    // Binds the queue declared after it, which it uses only once the queue runs.
    tarvik::StreamPolls m_polls;
    // Last, so that it stops before the state its jobs use goes.
    tarvik::SerialQueue m_queue;
};
