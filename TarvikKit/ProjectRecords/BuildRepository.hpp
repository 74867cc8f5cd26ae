#pragma once

#include "TarvikKit/ProjectRecords/Build.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <vector>

// Where the project layer starts builds of a project version and follows them. The streams return
// at once; `startBuild` may take long and throw, so callers make it away from the window's thread.
class TarvikBuildRepository {
public:
    virtual ~TarvikBuildRepository() = default;

    // The project's builds, oldest first, at once and then whenever they change.
    virtual tarvik::Stream<std::vector<TarvikBuild>> builds(const tarvik::Uuid& projectID) = 0;
    virtual TarvikBuild startBuild(const tarvik::Uuid& projectID, const tarvik::Uuid& versionID,
                                   TarvikBuildTarget target) = 0;
    // The build's state at once and then whenever it changes; finishes after a final state.
    virtual tarvik::Stream<TarvikBuildState> states(const tarvik::Uuid& buildID) = 0;
};
