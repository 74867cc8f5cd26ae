#include "TarvikKit/ProjectRecords/MockProjectRepository.hpp"

#include "TarvikKit/ProjectRecords/SecureDraw.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace TarvikKit {

namespace {

constexpr double hour = 3600;
constexpr double day = 86400;

} // namespace

MockProjectRepository::MockProjectRepository(std::vector<Project> seed, Duration pollInterval, SampleClocks clocks)
    : m_storage(std::move(seed)), m_clocks(clocks), m_polls(m_queue, pollInterval), m_queue(clocks.monotonic())
{
    std::stable_sort(m_storage.begin(), m_storage.end(),
                     [](const Project& a, const Project& b) { return a.updatedAt > b.updatedAt; });
}

MockProjectRepository::~MockProjectRepository()
{
    m_streams.finishAll();
}

const tarvik::Uuid& MockProjectRepository::ownerID()
{
    static const tarvik::Uuid owner = tarvik::Uuid::random();
    return owner;
}

const std::vector<Project>& MockProjectRepository::defaultSeed()
{
    static const std::vector<Project> seed = [] {
        const tarvik::Date now = tarvik::SystemClock::shared().now();
        const auto sample = [&](std::string name, ProjectKind kind, std::int64_t iconSeed, double createdAgo,
                                double updatedAgo) {
            return Project{
                tarvik::Uuid::random(),  ownerID(),    std::move(name), kind, iconSeed, now.adding(-createdAgo),
                now.adding(-updatedAgo), std::nullopt, std::nullopt};
        };
        return std::vector<Project>{
            sample("Habit Tracker", ProjectKind::swiftApp, 4177, 12 * day, 5 * hour),
            sample("Coffee Landing", ProjectKind::website, 9021, 6 * day, 2 * day),
            sample("Slides", ProjectKind::document, 1334, 30 * day, 9 * day),
        };
    }();
    return seed;
}

Stream<std::vector<Project>> MockProjectRepository::projects()
{
    auto channel = StreamChannel<std::vector<Project>>::make();
    m_streams.add(channel);
    // Only a new project changes the list, so a look that finds the same revision has nothing to
    // compare.
    m_polls.add(channel,
                [this, revision = std::optional<std::uint64_t>(),
                 last = std::optional<std::vector<Project>>()](StreamChannel<std::vector<Project>>& feed) mutable {
                    if (revision == m_revision)
                        return;
                    revision = m_revision;
                    if (last != m_storage) {
                        last = m_storage;
                        feed.yield(m_storage);
                    }
                });
    return Stream<std::vector<Project>>(std::move(channel));
}

Project MockProjectRepository::project(const tarvik::Uuid& id)
{
    auto found = m_queue.sync([&]() -> std::optional<Project> {
        const auto match = std::find_if(m_storage.begin(), m_storage.end(),
                                        [&](const Project& project) { return project.id == id; });
        return match == m_storage.end() ? std::nullopt : std::optional(*match);
    });
    if (!found)
        throw MockRepositoryError::notFound();
    return std::move(*found);
}

Project MockProjectRepository::createProject(const std::string& name, ProjectKind kind)
{
    const tarvik::Date now = m_clocks.wall().now();
    const auto iconSeed = static_cast<std::int64_t>(
        secureUniformBelow(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    Project made{tarvik::Uuid::random(), ownerID(), name, kind, iconSeed, now, now, std::nullopt, std::nullopt};
    m_queue.sync([&] {
        m_storage.insert(m_storage.begin(), made);
        ++m_revision;
    });
    return made;
}

} // namespace TarvikKit
