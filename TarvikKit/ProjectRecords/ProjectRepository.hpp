#pragma once

#include "TarvikKit/ProjectRecords/Project.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <string>
#include <vector>

// Where the project layer lists, looks up and creates projects. `projects` returns at once; the
// other calls may take long and throw, so callers make them away from the window's thread.
class TarvikProjectRepository {
public:
    virtual ~TarvikProjectRepository() = default;

    // The current list at once, then each changed list.
    virtual tarvik::Stream<std::vector<TarvikProjectRecord>> projects() = 0;
    virtual TarvikProjectRecord project(const tarvik::Uuid& id) = 0;
    virtual TarvikProjectRecord createProject(const std::string& name, TarvikProjectRecordKind kind) = 0;
};
