#pragma once

#include "TarvikKit/ProjectRecords/BetaRepository.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/Time.hpp"

#include <map>
#include <memory>

// Sample beta data in memory: any project gets three sample testers and, on first asking, two
// notes from those who installed the app; both are then kept for the life of the repository. Calls
// that read or seed them run one at a time on its own queue, so a project is seeded once however
// its requests arrive; none waits or fails.
class TarvikMockBetaRepository final : public TarvikBetaRepository {
public:
    explicit TarvikMockBetaRepository(std::shared_ptr<const tarvik::Clock> clock = nullptr);

    std::vector<TarvikBetaTester> testers(const tarvik::Uuid& projectID) override;
    std::vector<TarvikTesterFeedback> feedback(const tarvik::Uuid& projectID) override;
    // One live link on the preview host, made afresh on each call and never kept.
    std::vector<TarvikDistribution> distributions(const tarvik::Uuid& projectID) override;
    // Puts a new invited tester first, the address exactly as given.
    TarvikBetaTester inviteTester(const std::string& email, const tarvik::Uuid& projectID) override;

private:
    std::vector<TarvikBetaTester>& storedTesters(const tarvik::Uuid& projectID);
    static std::vector<TarvikBetaTester> makeTesters(const tarvik::Uuid& projectID);
    std::vector<TarvikTesterFeedback> makeFeedback(const tarvik::Uuid& projectID,
                                                   const std::vector<TarvikBetaTester>& testers) const;

    std::shared_ptr<const tarvik::Clock> m_clock;
    // Touched only on m_queue.
    std::map<tarvik::Uuid, std::vector<TarvikBetaTester>> m_testersByProject;
    std::map<tarvik::Uuid, std::vector<TarvikTesterFeedback>> m_feedbackByProject;
    tarvik::SerialQueue m_queue; // last: stopped before the state it works on goes
};
