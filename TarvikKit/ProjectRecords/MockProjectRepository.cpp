/*
 * Serves project records from one vector, sorted once at construction and then extended at the
 * front. Lookups and insertions run as synchronous jobs on the queue and hand out copies. Each
 * stream polls that vector, using a revision counter to skip the comparison of lists while nothing
 * was added. The sample seed and its owner are made once per process, with random ids, so they
 * agree between repositories but not between runs.
 */
#include "TarvikKit/ProjectRecords/MockProjectRepository.hpp"

#include "TarvikKit/ProjectRecords/SecureDraw.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// In seconds, as Date::adding takes them in defaultSeed.
constexpr double hour = 3600;
constexpr double day = 86400;

} // namespace

TarvikMockProjectRepository::TarvikMockProjectRepository(std::vector<TarvikProjectRecord> seed, Duration pollInterval,
                                                         tarvik::SampleClocks clocks)
    : m_storage(std::move(seed)), m_clocks(clocks), m_polls(m_queue, pollInterval), m_queue(clocks.monotonic())
{
    // Done without the queue, since no other thread can reach the object yet. Later order rests on
    // createProject inserting at the front.
    std::stable_sort(
        m_storage.begin(), m_storage.end(),
        [](const TarvikProjectRecord& a, const TarvikProjectRecord& b) { return a.updatedAt > b.updatedAt; });
}

TarvikMockProjectRepository::~TarvikMockProjectRepository()
{
    m_streams.finishAll();
}

const tarvik::Uuid& TarvikMockProjectRepository::ownerID()
{
    static const tarvik::Uuid owner = tarvik::Uuid::random();
    return owner;
}

const std::vector<TarvikProjectRecord>& TarvikMockProjectRepository::defaultSeed()
{
    static const std::vector<TarvikProjectRecord> seed = [] {
        // One reading serves all the samples, so their ages stay exact relative to each other.
        const tarvik::Date now = tarvik::SystemClock::shared().now();
        const auto sample = [&](std::string name, TarvikProjectRecordKind kind, std::int64_t iconSeed,
                                double createdAgo, double updatedAgo) {
            // Filled by position, so the order must follow the struct's fields. "Habit Tracker" is
            // created 12 * 86400 = 1036800 seconds before `now` and updated 18000 seconds before
            // it.
            return TarvikProjectRecord{
                tarvik::Uuid::random(),  ownerID(),    std::move(name), kind, iconSeed, now.adding(-createdAgo),
                now.adding(-updatedAgo), std::nullopt, std::nullopt};
        };
        return std::vector<TarvikProjectRecord>{
            sample("Habit Tracker", TarvikProjectRecordKind::swiftApp, 4177, 12 * day, 5 * hour),
            sample("Coffee Landing", TarvikProjectRecordKind::website, 9021, 6 * day, 2 * day),
            sample("Slides", TarvikProjectRecordKind::document, 1334, 30 * day, 9 * day),
        };
    }();
    return seed;
}

tarvik::Stream<std::vector<TarvikProjectRecord>> TarvikMockProjectRepository::projects()
{
    auto channel = tarvik::StreamChannel<std::vector<TarvikProjectRecord>>::make();
    m_streams.add(channel);
    // Only a new project changes the list, so a look that finds the same revision has nothing to
    // compare.
    m_polls.add(channel, [this, revision = std::optional<std::uint64_t>(),
                          last = std::optional<std::vector<TarvikProjectRecord>>()](
                             tarvik::StreamChannel<std::vector<TarvikProjectRecord>>& feed) mutable {
        // The empty revision of a new stream equals no number, so the first look always goes on
        // and delivers the list, even an empty one.
        if (revision == m_revision)
            return;
        revision = m_revision;
        if (last != m_storage) {
            last = m_storage;
            feed.yield(m_storage);
        }
    });
    return tarvik::Stream<std::vector<TarvikProjectRecord>>(std::move(channel));
}

TarvikProjectRecord TarvikMockProjectRepository::project(const tarvik::Uuid& id)
{
    // The job returns an empty optional instead of throwing, so the exception is raised in the
    // caller, outside the queue's job.
    auto found = m_queue.sync([&]() -> std::optional<TarvikProjectRecord> {
        const auto match = std::find_if(m_storage.begin(), m_storage.end(),
                                        [&](const TarvikProjectRecord& project) { return project.id == id; });
        return match == m_storage.end() ? std::nullopt : std::optional(*match);
    });
    if (!found)
        throw TarvikMockRepositoryError::notFound();
    return std::move(*found);
}

TarvikProjectRecord TarvikMockProjectRepository::createProject(const std::string& name, TarvikProjectRecordKind kind)
{
    const tarvik::Date now = m_clocks.wall().now();
    // The draw stays below the largest int64, so the cast keeps its value and the seed is never
    // negative.
    const auto iconSeed = static_cast<std::int64_t>(
        tarvik::secureUniformBelow(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    // gitRemote and currentVersionID are left empty: a new project has neither.
    TarvikProjectRecord made;
    made.id = tarvik::Uuid::random();
    made.ownerID = ownerID();
    made.name = name;
    made.kind = kind;
    made.iconSeed = iconSeed;
    made.createdAt = now;
    made.updatedAt = now;
    // The list and its count change in the same job; a new project without a new revision would be
    // skipped by streams that have already looked.
    m_queue.sync([&] {
        m_storage.insert(m_storage.begin(), made);
        ++m_revision;
    });
    return made;
}
