#pragma once

#include "TarvikKit/ProjectRecords/BetaRepository.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/Time.hpp"

#include <map>
#include <memory>

namespace TarvikKit {

// Sample beta data in memory: any project gets three sample testers and, on first asking, two
// notes from those who installed the app; both are then kept for the life of the repository. Calls
// that read or seed them run one at a time on its own queue, so a project is seeded once however
// its requests arrive; none waits or fails.
class MockBetaRepository final : public BetaRepository {
public:
    explicit MockBetaRepository(std::shared_ptr<const tarvik::Clock> clock = nullptr);

    std::vector<Tester> testers(const tarvik::Uuid& projectID) override;
    std::vector<Feedback> feedback(const tarvik::Uuid& projectID) override;
    // One live link on the preview host, made afresh on each call and never kept.
    std::vector<Distribution> distributions(const tarvik::Uuid& projectID) override;
    // Puts a new invited tester first, the address exactly as given.
    Tester inviteTester(const std::string& email, const tarvik::Uuid& projectID) override;

private:
    std::vector<Tester>& storedTesters(const tarvik::Uuid& projectID);
    static std::vector<Tester> makeTesters(const tarvik::Uuid& projectID);
    std::vector<Feedback> makeFeedback(const tarvik::Uuid& projectID, const std::vector<Tester>& testers) const;

    std::shared_ptr<const tarvik::Clock> m_clock;
    // Touched only on m_queue.
    std::map<tarvik::Uuid, std::vector<Tester>> m_testersByProject;
    std::map<tarvik::Uuid, std::vector<Feedback>> m_feedbackByProject;
    tarvik::SerialQueue m_queue; // last: stopped before the state it works on goes
};

} // namespace TarvikKit
