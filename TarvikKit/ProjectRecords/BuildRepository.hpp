#pragma once

#include "TarvikKit/ProjectRecords/Build.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <vector>

namespace TarvikKit {

// Where the project layer starts builds of a project version and follows them. The streams return
// at once; `startBuild` may take long and throw, so callers make it away from the window's thread.
class BuildRepository {
public:
    virtual ~BuildRepository() = default;

    // The project's builds, oldest first, at once and then whenever they change.
    virtual Stream<std::vector<Build>> builds(const tarvik::Uuid& projectID) = 0;
    virtual Build startBuild(const tarvik::Uuid& projectID, const tarvik::Uuid& versionID, BuildTarget target) = 0;
    // The build's state at once and then whenever it changes; finishes after a final state.
    virtual Stream<BuildState> states(const tarvik::Uuid& buildID) = 0;
};

} // namespace TarvikKit
