/*
 * Checks how a folder's contents decide its project kind, and how that kind decides the build and
 * test commands. Detection runs against real temporary folders, one for each case, while the
 * command cases build project values directly around the path "/p", so no tool is run. Both tests
 * are table driven.
 */
#include "TarvikEngine/Project.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Expected {
    TarvikFolderProjectKind kind;
    std::optional<std::string> target;
};

TEST(ProjectTest, DetectsTheKindFromTopLevelNames)
{
    // A trailing slash stands for a directory. The mixed cases fix the precedence: a Swift package
    // wins over an Xcode project, which wins over package.json, and a workspace wins over a
    // project file. Matching is case-sensitive, and a nested src/Package.swift does not count.
    const std::pair<std::vector<std::string>, Expected> cases[] = {
        {{"Package.swift", "App.xcodeproj/", "package.json"}, {TarvikFolderProjectKind::swiftPackage, std::nullopt}},
        {{"App.xcodeproj/", "App.xcworkspace/"}, {TarvikFolderProjectKind::xcodeProject, "App.xcworkspace"}},
        {{"Tool.xcodeproj/", "package.json"}, {TarvikFolderProjectKind::xcodeProject, "Tool.xcodeproj"}},
        {{"package.json"}, {TarvikFolderProjectKind::node, std::nullopt}},
        {{"package.JSON", "src/Package.swift"}, {TarvikFolderProjectKind::unknown, std::nullopt}},
        {{}, {TarvikFolderProjectKind::unknown, std::nullopt}},
    };
    for (const auto& [names, expected] : cases) {
        // A new folder for each case keeps the names of one case from influencing the next.
        tarvik::testing::TempFolder temp;
        for (const auto& name : names) {
            if (name.ends_with('/'))
                fs::create_directories(temp.path() / name);
            else
                temp.write(name, "{}");
        }
        auto project = TarvikFolderProject::detect(temp.path());
        EXPECT_EQ(project, (TarvikFolderProject{temp.path(), expected.kind, expected.target}))
            << ::testing::PrintToString(names);
    }
    // A folder that does not exist is reported as an unknown kind, not as an error.
    auto missing = TarvikFolderProject::detect("/nonexistent/folder");
    EXPECT_EQ(missing.kind, TarvikFolderProjectKind::unknown);
    EXPECT_EQ(TarvikFolderProjectKinds::title(missing.kind), "Project");
}

TEST(ProjectTest, CommandsFollowTheKind)
{
    struct Case {
        TarvikFolderProject project;
        std::optional<std::string> build, test;
    };
    // The scheme is the target's name without its extension, so "App.xcworkspace" gives "-scheme
    // App", and the extension selects -workspace or -project. An Xcode project with no target has
    // no commands.
    const Case cases[] = {
        {{"/p", TarvikFolderProjectKind::swiftPackage, {}}, "swift build", "swift test"},
        {{"/p", TarvikFolderProjectKind::xcodeProject, "App.xcworkspace"},
         "xcodebuild -workspace App.xcworkspace -scheme App build",
         "xcodebuild -workspace App.xcworkspace -scheme App test"},
        {{"/p", TarvikFolderProjectKind::xcodeProject, "Tool.xcodeproj"},
         "xcodebuild -project Tool.xcodeproj -scheme Tool build",
         "xcodebuild -project Tool.xcodeproj -scheme Tool test"},
        {{"/p", TarvikFolderProjectKind::xcodeProject, std::nullopt}, std::nullopt, std::nullopt},
        {{"/p", TarvikFolderProjectKind::node, {}}, "npm run build", "npm test"},
        {{"/p", TarvikFolderProjectKind::unknown, {}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto build = c.project.buildCommand();
        auto test = c.project.testCommand();
        // These assertions must come before the dereferences below, and the table gives both
        // commands or neither, so testing build alone is enough there.
        ASSERT_EQ(build.has_value(), c.build.has_value());
        ASSERT_EQ(test.has_value(), c.test.has_value());
        if (build) {
            EXPECT_EQ(build->display(), *c.build);
            EXPECT_EQ(test->display(), *c.test);
        }
    }
    auto xcode = TarvikFolderProject{"/p", TarvikFolderProjectKind::xcodeProject, "App.xcworkspace"};
    // The label leaves out the workspace and scheme that display() shows.
    EXPECT_EQ(xcode.buildCommand()->label(), "xcodebuild build");
    EXPECT_EQ(xcode.testCommand()->label(), "xcodebuild test");
    EXPECT_EQ(TarvikFolderProject({"/p", TarvikFolderProjectKind::node, {}}).buildCommand()->label(), "npm run build");
}

} // namespace
