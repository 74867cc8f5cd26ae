/*
 * Checks that a constraint on one folder holds however a path is spelled. A real project folder
 * with symbolic links is built first, then a kernel is governed by one forbidPath constraint and
 * by a function that turns a raw path into a project-relative one. An agent with write permission
 * is enlisted, and the kernel's decision is compared for a table of paths.
 */
#include "TarvikEngine/FileError.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

namespace {

// The kernel governed by a project's constraints, with paths placed by the project's own file
// sandbox: links are followed, and a path the sandbox refuses is one no constraint lets through.
TEST(WorkspaceGuard, ForbiddenFoldersHoldThroughLinksAndClimbs)
{
    tarvik::testing::TempFolder project;
    project.write("secrets/key.pem", "key");
    project.write("src/main.cpp", "int main() {}");
    // Two ways round the folder's name: a link to the folder itself and a link straight to a file
    // in it.
    std::filesystem::create_directory_symlink(project / "secrets", project / "src/vault");
    std::filesystem::create_symlink(project / "secrets/key.pem", project / "docs-key");

    // The lambda below holds this by reference, so it is declared before the kernel and outlives
    // it.
    const TarvikWorkspace workspace(project.path());
    TarvikKernel kernel;
    kernel.govern({},
                  {{"c-1", TarvikConstraintGroup::security, "Keep out of secrets.",
                    TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "secrets"}}},
                  [&workspace](std::string_view path) -> std::optional<std::string> {
                      try {
                          return workspace.relative(workspace.resolve(path));
                      } catch (const TarvikFileError&) {
                          return std::nullopt;
                      }
                  });
    const tarvik::Uuid agent = tarvik::Uuid::random();
    TarvikAgent writer;
    writer.config.identity.id = "writer";
    // Writing is allowed outright, so a refusal in the table comes from the path and not from the
    // grant.
    writer.grant = TarvikAgentGrant({{TarvikCapability::writeFiles, TarvikPermission::allowed}});
    kernel.enlist(agent, writer);

    // "src/vault/key.pem" contains no "secrets" but resolves to secrets/key.pem, and
    // "src/../secrets/new" resolves there although no such file exists. The last two paths lie
    // outside the project and are refused without touching the forbidden folder.
    const std::vector<std::pair<std::string, bool>> cases{
        {"src/main.cpp", true}, {"src/new-file.cpp", true},    {"secrets/key.pem", false}, {"src/vault/key.pem", false},
        {"docs-key", false},    {"src/../secrets/new", false}, {"../elsewhere", false},    {"/etc/passwd", false},
    };
    for (const auto& [path, allowed] : cases) {
        const auto decision = kernel.vet(agent, {"writer", TarvikCapability::writeFiles, "", {path}, {}});
        ASSERT_TRUE(decision) << path;
        EXPECT_EQ(decision->isAllowed(), allowed) << path;
    }
}

} // namespace
