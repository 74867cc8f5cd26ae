#pragma once

#include "TarvikKit/ProjectRecords/Distribution.hpp"
#include "TarvikKit/ProjectRecords/Tester.hpp"

#include <string>
#include <vector>

namespace TarvikKit {

// Who tests a project's builds, what they reported and how builds reach them. A call may take
// long and throws when it cannot answer; callers make it away from the window's thread.
class BetaRepository {
public:
    virtual ~BetaRepository() = default;

    virtual std::vector<Tester> testers(const tarvik::Uuid& projectID) = 0;
    virtual std::vector<Feedback> feedback(const tarvik::Uuid& projectID) = 0;
    virtual std::vector<Distribution> distributions(const tarvik::Uuid& projectID) = 0;
    // The new tester, invited to the project.
    virtual Tester inviteTester(const std::string& email, const tarvik::Uuid& projectID) = 0;
};

} // namespace TarvikKit
