#pragma once

#include "TarvikKit/ProjectRecords/Distribution.hpp"
#include "TarvikKit/ProjectRecords/Tester.hpp"

#include <string>
#include <vector>

// Who tests a project's builds, what they reported and how builds reach them. A call may take
// long and throws when it cannot answer; callers make it away from the window's thread.
class TarvikBetaRepository {
public:
    virtual ~TarvikBetaRepository() = default;

    virtual std::vector<TarvikBetaTester> testers(const tarvik::Uuid& projectID) = 0;
    virtual std::vector<TarvikTesterFeedback> feedback(const tarvik::Uuid& projectID) = 0;
    virtual std::vector<TarvikDistribution> distributions(const tarvik::Uuid& projectID) = 0;
    // The new tester, invited to the project.
    virtual TarvikBetaTester inviteTester(const std::string& email, const tarvik::Uuid& projectID) = 0;
};
