#include "TarvikKit/ProjectRecords/MockBetaRepository.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace TarvikKit {
namespace {

// The maker's preview host, where a live link opens a project's current build.
constexpr std::string_view previewHost = "https://preview.viruviredaro.app/";

struct SampleTester {
    const char* email;
    const char* deviceUDID; // nullptr: none
    TesterState state;
};

constexpr SampleTester sampleTesters[] = {
    {"maya.okafor@example.com", "00008110-001A2B3C4D5E6F7A", TesterState::opened},
    {"jonas.lind@example.com", "00008110-009Z8Y7X6W5V4U3T", TesterState::installed},
    {"priya.raman@example.com", nullptr, TesterState::invited},
};

struct SampleNote {
    const char* text;
    const char* deviceInfo;
    double secondsAgo;
};

constexpr SampleNote sampleNotes[] = {
    {"The streak ring animates every time I open it — distracting.", "iPhone 17 Pro · iOS 26.1", 7 * 3600},
    {"Widget shows yesterday until I open the app.", "iPhone 16 · iOS 26.0", 26 * 3600},
};

} // namespace

MockBetaRepository::MockBetaRepository(std::shared_ptr<const tarvik::Clock> clock)
    : m_clock(clock ? std::move(clock)
                    : std::shared_ptr<const tarvik::Clock>(&tarvik::SystemClock::shared(), [](const tarvik::Clock*) {}))
{}

std::vector<Tester> MockBetaRepository::testers(const tarvik::Uuid& projectID)
{
    return m_queue.sync([this, projectID] { return storedTesters(projectID); });
}

std::vector<Feedback> MockBetaRepository::feedback(const tarvik::Uuid& projectID)
{
    return m_queue.sync([this, projectID] {
        if (const auto found = m_feedbackByProject.find(projectID); found != m_feedbackByProject.end())
            return found->second;
        std::vector<Tester> reachable;
        std::ranges::copy_if(storedTesters(projectID), std::back_inserter(reachable),
                             [](const Tester& tester) { return tester.state != TesterState::invited; });
        return m_feedbackByProject[projectID] = makeFeedback(projectID, reachable);
    });
}

std::vector<Distribution> MockBetaRepository::distributions(const tarvik::Uuid& projectID)
{
    const std::string url = std::string(previewHost) + tarvik::text::lowercased(projectID.string());
    return {Distribution{tarvik::Uuid::random(), projectID, DistributionChannel::liveLink, url, std::nullopt}};
}

Tester MockBetaRepository::inviteTester(const std::string& email, const tarvik::Uuid& projectID)
{
    return m_queue.sync([this, email, projectID] {
        std::vector<Tester>& testers = storedTesters(projectID);
        Tester invited{tarvik::Uuid::random(), projectID, email, std::nullopt, TesterState::invited, std::nullopt};
        testers.insert(testers.begin(), invited);
        return invited;
    });
}

std::vector<Tester>& MockBetaRepository::storedTesters(const tarvik::Uuid& projectID)
{
    auto found = m_testersByProject.find(projectID);
    if (found == m_testersByProject.end())
        found = m_testersByProject.emplace(projectID, makeTesters(projectID)).first;
    return found->second;
}

std::vector<Tester> MockBetaRepository::makeTesters(const tarvik::Uuid& projectID)
{
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(std::size(sampleTesters));
    std::vector<Tester> testers;
    for (std::size_t index = 0; index < std::size(sampleTesters); ++index) {
        const SampleTester& sample = sampleTesters[index];
        testers.push_back(Tester{ids[index], projectID, sample.email,
                                 sample.deviceUDID ? std::optional<std::string>(sample.deviceUDID) : std::nullopt,
                                 sample.state, std::nullopt});
    }
    return testers;
}

std::vector<Feedback> MockBetaRepository::makeFeedback(const tarvik::Uuid& projectID,
                                                       const std::vector<Tester>& testers) const
{
    // One reading of the clock, so the notes stand exactly as far apart as their ages say.
    const tarvik::Date now = m_clock->now();
    const std::size_t count = std::min(testers.size(), std::size(sampleNotes));
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(count);
    std::vector<Feedback> notes;
    for (std::size_t index = 0; index < count; ++index) {
        const SampleNote& sample = sampleNotes[index];
        notes.push_back(Feedback{ids[index], projectID, testers[index].id, sample.text, std::nullopt, sample.deviceInfo,
                                 now.adding(-sample.secondsAgo)});
    }
    return notes;
}

} // namespace TarvikKit
