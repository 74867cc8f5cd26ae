#pragma once

#include "TarvikKit/ProjectRecords/Project.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <string>
#include <vector>

namespace TarvikKit {

// Where the project layer lists, looks up and creates projects. `projects` returns at once; the
// other calls may take long and throw, so callers make them away from the window's thread.
class ProjectRepository {
public:
    virtual ~ProjectRepository() = default;

    // The current list at once, then each changed list.
    virtual Stream<std::vector<Project>> projects() = 0;
    virtual Project project(const tarvik::Uuid& id) = 0;
    virtual Project createProject(const std::string& name, ProjectKind kind) = 0;
};

} // namespace TarvikKit
