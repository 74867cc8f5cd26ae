#include "TarvikEngine/Project.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using TarvikEngine::TarvikProject;
using TarvikEngine::TarvikProjectKind;

namespace {

struct Expected {
    TarvikProjectKind kind;
    std::optional<std::string> target;
};

TEST(ProjectTest, DetectsTheKindFromTopLevelNames)
{
    const std::pair<std::vector<std::string>, Expected> cases[] = {
        {{"Package.swift", "App.xcodeproj/", "package.json"}, {TarvikProjectKind::swiftPackage, std::nullopt}},
        {{"App.xcodeproj/", "App.xcworkspace/"}, {TarvikProjectKind::xcodeProject, "App.xcworkspace"}},
        {{"Tool.xcodeproj/", "package.json"}, {TarvikProjectKind::xcodeProject, "Tool.xcodeproj"}},
        {{"package.json"}, {TarvikProjectKind::node, std::nullopt}},
        {{"package.JSON", "src/Package.swift"}, {TarvikProjectKind::unknown, std::nullopt}},
        {{}, {TarvikProjectKind::unknown, std::nullopt}},
    };
    for (const auto& [names, expected] : cases) {
        tarvik::testing::TempFolder temp;
        for (const auto& name : names) {
            if (name.ends_with('/'))
                fs::create_directories(temp.path() / name);
            else
                temp.write(name, "{}");
        }
        auto project = TarvikProject::detect(temp.path());
        EXPECT_EQ(project, (TarvikProject{temp.path(), expected.kind, expected.target}))
            << ::testing::PrintToString(names);
    }
    auto missing = TarvikProject::detect("/nonexistent/folder");
    EXPECT_EQ(missing.kind, TarvikProjectKind::unknown);
    EXPECT_EQ(TarvikEngine::TarvikProjectKinds::title(missing.kind), "Project");
}

TEST(ProjectTest, CommandsFollowTheKind)
{
    struct Case {
        TarvikProject project;
        std::optional<std::string> build, test;
    };
    const Case cases[] = {
        {{"/p", TarvikProjectKind::swiftPackage, {}}, "swift build", "swift test"},
        {{"/p", TarvikProjectKind::xcodeProject, "App.xcworkspace"},
         "xcodebuild -workspace App.xcworkspace -scheme App build",
         "xcodebuild -workspace App.xcworkspace -scheme App test"},
        {{"/p", TarvikProjectKind::xcodeProject, "Tool.xcodeproj"},
         "xcodebuild -project Tool.xcodeproj -scheme Tool build",
         "xcodebuild -project Tool.xcodeproj -scheme Tool test"},
        {{"/p", TarvikProjectKind::xcodeProject, std::nullopt}, std::nullopt, std::nullopt},
        {{"/p", TarvikProjectKind::node, {}}, "npm run build", "npm test"},
        {{"/p", TarvikProjectKind::unknown, {}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto build = c.project.buildCommand();
        auto test = c.project.testCommand();
        ASSERT_EQ(build.has_value(), c.build.has_value());
        ASSERT_EQ(test.has_value(), c.test.has_value());
        if (build) {
            EXPECT_EQ(build->display(), *c.build);
            EXPECT_EQ(test->display(), *c.test);
        }
    }
    auto xcode = TarvikProject{"/p", TarvikProjectKind::xcodeProject, "App.xcworkspace"};
    EXPECT_EQ(xcode.buildCommand()->label(), "xcodebuild build");
    EXPECT_EQ(xcode.testCommand()->label(), "xcodebuild test");
    EXPECT_EQ(TarvikProject({"/p", TarvikProjectKind::node, {}}).buildCommand()->label(), "npm run build");
}

} // namespace
