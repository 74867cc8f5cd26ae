/*
 * Fetches a brain and its component states on a worker, then sets the tracked fields in a second
 * step that is posted back. Each load takes a number from `m_generation`, and the posted step
 * compares it before touching a field, so overlapping loads may finish in any order.
 * `unverifiedCount` reads the states alone.
 */
#include "TarvikUI/SystemScreen/SystemModel.hpp"

#include <algorithm>
#include <utility>

TarvikSystemModel::TarvikSystemModel(std::shared_ptr<TarvikBrainRepository> repository, tarvik::WorkHandoff::Post post)
    : m_repository(std::move(repository)), m_work(std::move(post))
{}

void TarvikSystemModel::load(const tarvik::Uuid& projectID)
{
    const std::uint64_t generation = ++m_generation;
    isLoading = true;
    failed = false;
    m_work.start([this, repository = m_repository, projectID, generation](std::stop_token) -> tarvik::WorkHandoff::Job {
        std::optional<TarvikBrain> fetched;
        std::map<std::string, TarvikBrainState> fetchedStates;
        try {
            fetched = repository->brain(projectID);
            fetchedStates = fetched->states(repository->files(projectID));
        } catch (...) {
            // Reading the files can fail after the brain has come; the brain is dropped too, so
            // the load counts as failed.
            fetched.reset();
            fetchedStates.clear();
        }
        return [this, generation, fetched = std::move(fetched), fetchedStates = std::move(fetchedStates)]() mutable {
            // A load started later owns the fields now; this one's results are out of date.
            if (generation != m_generation)
                return;
            // Asked before the swap below, which leaves the previous brain in `fetched`.
            const bool succeeded = fetched.has_value();
            // Compared once and swapped in: an equal brain notifies nobody, and a brain of thousands
            // of components is not compared twice.
            if (brain.peek() != fetched) {
                // Raised before the swap, so code that reacts to the new brain already reads its
                // revision.
                ++m_brainRevision;
                brain.mutate([&](std::optional<TarvikBrain>& current) { current.swap(fetched); });
                // `fetched` now holds the previous brain, handed over here instead of being
                // destroyed in this step.
                m_work.release(std::move(fetched));
            }
            if (states.peek() != fetchedStates)
                states.mutate([&](std::map<std::string, TarvikBrainState>& current) { current.swap(fetchedStates); });
            failed = !succeeded;
            isLoading = false;
        };
    });
}

std::size_t TarvikSystemModel::unverifiedCount() const
{
    const auto& all = states.get();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [](const auto& entry) { return entry.second != TarvikBrainState::verified; }));
}
