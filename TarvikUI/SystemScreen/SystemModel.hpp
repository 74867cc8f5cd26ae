#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/ProjectRecords/BrainRepository.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/Observation.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Loads one project's brain and the states of its components from a repository, for a host that
// keeps its brains behind one. Lives on the main thread; the repository is asked on a worker.
class TarvikSystemModel {
public:
    // `post` runs what the repository's answers set on the main thread (a view's `poster`).
    explicit TarvikSystemModel(std::shared_ptr<TarvikBrainRepository> repository,
                               tarvik::WorkHandoff::Post post = tarvik::MainQueue::shared().poster());
    virtual ~TarvikSystemModel() = default;
    TarvikSystemModel(const TarvikSystemModel&) = delete;
    TarvikSystemModel& operator=(const TarvikSystemModel&) = delete;

    tarvik::views::Tracked<std::optional<TarvikBrain>> brain;
    tarvik::views::Tracked<std::map<std::string, TarvikBrainState>> states;
    tarvik::views::Tracked<bool> isLoading{false};
    tarvik::views::Tracked<bool> failed{false};

    // Fetches the brain and the files of the project and sets the fields when both have come. A
    // project whose files cannot be read is a failed load: against no files every fact would show
    // as verified. Of loads that overlap, only the one started last sets anything.
    void load(const tarvik::Uuid& projectID);
    // The components that no longer match the files.
    std::size_t unverifiedCount() const;
    // Grows each time `brain` takes a different value, so views can keep what they derive from a
    // brain until it changes instead of comparing whole brains.
    std::uint64_t brainRevision() const { return m_brainRevision; }

private:
    std::shared_ptr<TarvikBrainRepository> m_repository;
    std::uint64_t m_generation = 0;
    std::uint64_t m_brainRevision = 0;
    // Last: its workers are stopped and joined first when the model goes.
    tarvik::WorkHandoff m_work;
};
