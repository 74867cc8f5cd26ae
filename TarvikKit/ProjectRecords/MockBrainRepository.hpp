#pragma once

#include "TarvikKit/ProjectRecords/BrainRepository.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/Time.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Brains and file views held in memory by project, starting with one seed project. The sample
// brain is a small habit tracker whose derived facts mostly match its current files; the `sync`
// component and its two edges were derived from an older version and no longer do. Calls run one at
// a time on the repository's own queue, and every brain or view goes in and out as a copy.
class TarvikMockBrainRepository final : public TarvikBrainRepository {
public:
    // The seed project's id, "6C7E1B0A-0000-4000-8000-000000000001".
    static const tarvik::Uuid& seedProjectID();
    // The sample project's current files: content hash by path.
    static const std::map<std::string, std::string>& defaultFileHashes();
    // The sample brain, made once per process on first use; its times and event ids stay fixed.
    static const TarvikBrain& defaultSeed();

    // Holds `seed` under its own project id, with `files` as that project's view. Times of saving
    // come from `clock`, the system clock when none is given.
    TarvikMockBrainRepository(TarvikBrain seed, TarvikFileView files,
                              std::shared_ptr<const tarvik::Clock> clock = nullptr);

    // Throws TarvikMockRepositoryError::notFound when the project has no brain.
    TarvikBrain brain(const tarvik::Uuid& projectID) override;
    // The project's view, or the unknown view.
    TarvikFileView files(const tarvik::Uuid& projectID) override;
    // Stores a copy under the brain's own project id, stamped with the time of saving.
    void save(const TarvikBrain& brain) override;
    // Adds the event at the end of the project's history; throws TarvikMockRepositoryError::notFound, and
    // changes nothing, when the project has no brain.
    void append(const TarvikEvolutionEvent& event, const tarvik::Uuid& projectID) override;

private:
    static TarvikBrain makeSeed();
    static TarvikProvenance derived(const std::vector<std::string>& inputs, bool stale, tarvik::Date at);
    static tarvik::Date date(std::string_view day);

    std::shared_ptr<const tarvik::Clock> m_clock;
    // Touched only on m_queue.
    std::map<tarvik::Uuid, TarvikBrain> m_storage;
    std::map<tarvik::Uuid, TarvikFileView> m_views;
    tarvik::SerialQueue m_queue; // last: stopped before the state it works on goes
};

namespace tarvik {

// The facts of `brain` whose stored fingerprints differ from that of their inputs in `files` (none
// when the view is unknown), as "component <id>" and "edge <from>-><to>:<kind>", components first,
// each in brain order.
std::vector<std::string> staleFacts(const TarvikBrain& brain, const TarvikFileView& files);

} // namespace tarvik
