/*
 * Serves sample testers, feedback and a link for any project. Tester lists are filled on first use
 * by storedTesters, and feedback is built from that same list, so each note points to a stored
 * tester. The two maps are reached through the queue, and the private helpers that use them expect
 * to be running on it already. Distributions touch neither map and skip the queue.
 */
#include "TarvikKit/ProjectRecords/MockBetaRepository.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

// The maker's preview host, where a live link opens a project's current build.
constexpr std::string_view previewHost = "https://preview.viruviredaro.app/";

struct SampleTester {
    const char* email;
    const char* deviceUDID; // nullptr: none
    TarvikBetaTesterState state;
};

// Two of the three are past the invited state, which gives each of the two sample notes an author.
constexpr SampleTester sampleTesters[] = {
    {"maya.okafor@example.com", "00008110-001A2B3C4D5E6F7A", TarvikBetaTesterState::opened},
    {"jonas.lind@example.com", "00008110-009Z8Y7X6W5V4U3T", TarvikBetaTesterState::installed},
    {"priya.raman@example.com", nullptr, TarvikBetaTesterState::invited},
};

struct SampleNote {
    const char* text;
    const char* deviceInfo;
    double secondsAgo;
};

// Newest first: 7 hours is 25,200 seconds and 26 hours is 93,600. Notes are matched to testers by
// position.
constexpr SampleNote sampleNotes[] = {
    {"The streak ring animates every time I open it — distracting.", "iPhone 17 Pro · iOS 26.1", 7 * 3600},
    {"Widget shows yesterday until I open the app.", "iPhone 16 · iOS 26.0", 26 * 3600},
};

} // namespace

// Without a clock the shared system clock is used. The pointer gets a deleter that does nothing,
// because the repository does not own that clock.
TarvikMockBetaRepository::TarvikMockBetaRepository(std::shared_ptr<const tarvik::Clock> clock)
    : m_clock(clock ? std::move(clock)
                    : std::shared_ptr<const tarvik::Clock>(&tarvik::SystemClock::shared(), [](const tarvik::Clock*) {}))
{}

std::vector<TarvikBetaTester> TarvikMockBetaRepository::testers(const tarvik::Uuid& projectID)
{
    // The lambda returns by value, so the reference from storedTesters is copied while still on
    // the queue.
    return m_queue.sync([this, projectID] { return storedTesters(projectID); });
}

std::vector<TarvikTesterFeedback> TarvikMockBetaRepository::feedback(const tarvik::Uuid& projectID)
{
    return m_queue.sync([this, projectID] {
        // Notes already made are returned unchanged, so later invitations do not alter them and
        // their dates stay those of the first request.
        if (const auto found = m_feedbackByProject.find(projectID); found != m_feedbackByProject.end())
            return found->second;
        // Asking for feedback first also seeds the testers. Those still only invited are left out,
        // as they have no app to comment on.
        std::vector<TarvikBetaTester> reachable;
        std::ranges::copy_if(
            storedTesters(projectID), std::back_inserter(reachable),
            [](const TarvikBetaTester& tester) { return tester.state != TarvikBetaTesterState::invited; });
        return m_feedbackByProject[projectID] = makeFeedback(projectID, reachable);
    });
}

std::vector<TarvikDistribution> TarvikMockBetaRepository::distributions(const tarvik::Uuid& projectID)
{
    // Lowercasing keeps the link independent of the letter case string() produces.
    const std::string url = std::string(previewHost) + tarvik::text::lowercased(projectID.string());
    return {
        TarvikDistribution{tarvik::Uuid::random(), projectID, TarvikDistributionChannel::liveLink, url, std::nullopt}};
}

TarvikBetaTester TarvikMockBetaRepository::inviteTester(const std::string& email, const tarvik::Uuid& projectID)
{
    return m_queue.sync([this, email, projectID] {
        // This seeds an untouched project first, so its first invitation leaves four testers, not
        // one.
        std::vector<TarvikBetaTester>& testers = storedTesters(projectID);
        // Fields not set below, the state among them, keep the defaults of TarvikBetaTester.
        TarvikBetaTester invited;
        invited.id = tarvik::Uuid::random();
        invited.projectID = projectID;
        invited.email = email;
        testers.insert(testers.begin(), invited);
        return invited;
    });
}

// Call only on m_queue. The returned reference stays valid when other projects are added, since
// std::map does not move its elements.
std::vector<TarvikBetaTester>& TarvikMockBetaRepository::storedTesters(const tarvik::Uuid& projectID)
{
    auto found = m_testersByProject.find(projectID);
    if (found == m_testersByProject.end())
        found = m_testersByProject.emplace(projectID, makeTesters(projectID)).first;
    return found->second;
}

std::vector<TarvikBetaTester> TarvikMockBetaRepository::makeTesters(const tarvik::Uuid& projectID)
{
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(std::size(sampleTesters));
    std::vector<TarvikBetaTester> testers;
    for (std::size_t index = 0; index < std::size(sampleTesters); ++index) {
        const SampleTester& sample = sampleTesters[index];
        // A null device must become nullopt, because a std::string cannot be built from a null
        // pointer.
        testers.push_back(
            TarvikBetaTester{ids[index], projectID, sample.email,
                             sample.deviceUDID ? std::optional<std::string>(sample.deviceUDID) : std::nullopt,
                             sample.state, std::nullopt});
    }
    return testers;
}

std::vector<TarvikTesterFeedback> TarvikMockBetaRepository::makeFeedback(
    const tarvik::Uuid& projectID, const std::vector<TarvikBetaTester>& testers) const
{
    // One reading of the clock, so the notes stand exactly as far apart as their ages say.
    const tarvik::Date now = m_clock->now();
    // The shorter list decides: two reachable testers and two notes give two, and no testers give
    // an empty result.
    const std::size_t count = std::min(testers.size(), std::size(sampleNotes));
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(count);
    std::vector<TarvikTesterFeedback> notes;
    for (std::size_t index = 0; index < count; ++index) {
        const SampleNote& sample = sampleNotes[index];
        notes.push_back(TarvikTesterFeedback{ids[index], projectID, testers[index].id, sample.text, std::nullopt,
                                             sample.deviceInfo, now.adding(-sample.secondsAgo)});
    }
    return notes;
}
