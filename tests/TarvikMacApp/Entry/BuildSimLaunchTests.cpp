/*
 * Runs the built application with -buildsim as a separate process and reads its report, in which
 * lines start with a label followed by JSON. The tests pick out the lines of one label and check
 * the course of a simulated build that succeeds or fails, along with the exit status: 0 for
 * success, 1 for a failed build and 2 for refused arguments. Refusals are also checked by calling
 * the argument parser directly.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/BuildSimLaunch.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvik::testing::build_sim_launch_tests {

class BuildSimLaunchTest : public ::testing::Test {
protected:
    Process::Result buildsim(std::vector<std::string> extra)
    {
        Process::Options options;
        // Every run gets these stage and poll values first, with the test's own arguments after
        // them.
        options.arguments = {TARVIK_VIRUVIREDARO, "-buildsim", "-stage", "0.05", "-poll", "0.01"};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.environment = {{"TARVIK_HOME", folder.path().string()}, {"PATH", "/usr/bin:/bin"}};
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(120);
        return Process::run(options);
    }

    // The JSON after `label` on each line that starts with it.
    static std::vector<json::Value> labelled(const std::string& output, const std::string& label)
    {
        std::vector<json::Value> values;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(label + " "))
                values.push_back(json::parse(line.substr(label.size() + 1)));
        return values;
    }

    TempFolder folder;
};

TEST_F(BuildSimLaunchTest, ASucceededBuildEndsWithStatusZeroAfterEveryStep)
{
    const auto result = buildsim({"-fail", "0", "-say", "Make the menu"});
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput << result.output;
    const auto projects = labelled(result.output, "project");
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0]["name"], "Habit Tracker");
    // at() throws when no such line was printed, so the test fails cleanly where plain indexing
    // into an empty list would be undefined.
    EXPECT_EQ(labelled(result.output, "version").at(0)["projectID"], projects[0]["id"]);

    const auto states = labelled(result.output, "state");
    ASSERT_FALSE(states.empty());
    // A state is an object with the name of its case as a key, so contains() tells which state it
    // is.
    EXPECT_TRUE(states.front().contains("queued"));
    EXPECT_TRUE(states.back().contains("succeeded"));
    const auto widgets = labelled(result.output, "widget");
    // Each reported state comes with one widget line, so the two lists must be equally long.
    ASSERT_EQ(widgets.size(), states.size());
    EXPECT_EQ(widgets.front()["stage"], "planning");
    EXPECT_EQ(widgets.back()["stage"], "done");
    EXPECT_EQ(widgets.back()["steps"].size(), 5u);
    EXPECT_EQ(widgets.back()["version"], "1.0 (1)");

    const auto build = labelled(result.output, "build").at(0);
    EXPECT_TRUE(build["state"].contains("succeeded"));
    EXPECT_TRUE(build.contains("artifactURL"));
    EXPECT_FALSE(labelled(result.output, "builds").empty());

    const auto messages = labelled(result.output, "message");
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0]["blocks"][0]["text"]["_0"], "Make the menu");
    EXPECT_EQ(messages[4]["blocks"].size(), 4u);

    EXPECT_EQ(labelled(result.output, "tester").size(), 3u);
    EXPECT_EQ(labelled(result.output, "feedback").size(), 2u);
    EXPECT_EQ(labelled(result.output, "distribution").size(), 1u);
    EXPECT_EQ(labelled(result.output, "account").size(), 1u);
    // These lines are only checked for being present at the start of a line; their content is not
    // parsed.
    EXPECT_NE(result.output.find("\nbrain "), std::string::npos);
    EXPECT_NE(result.output.find("\nstale "), std::string::npos);
}

TEST_F(BuildSimLaunchTest, AFailedBuildEndsWithStatusOneAndItsDiagnostic)
{
    const auto result = buildsim({"-fail", "1"});
    ASSERT_EQ(result.exitCode, 1) << result.errorOutput << result.output;
    // The diagnostics sit inside the failed state, so reaching the message also proves which state
    // the build ended in.
    const auto build = labelled(result.output, "build").at(0);
    EXPECT_EQ(build["state"]["failed"]["diagnostics"][0]["message"],
              "Code sign error: provisioning profile doesn't match any installed certificates");
    EXPECT_EQ(labelled(result.output, "widget").back()["stage"], "failed");
}

TEST_F(BuildSimLaunchTest, ArgumentsItCannotUseAreRefused)
{
    // The first list spells out its type because the bare braces after it give nothing to deduce
    // from. The value nan reads as a number, but every ordered comparison with it is false, so a
    // plain range check can let it through.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"-fail", "2"},
                                                {"-fail", "x"},
                                                {"-stage", "0"},
                                                {"-poll", "-1"},
                                                {"-poll", "nan"},
                                                {"-say"}}) {
        const auto made = TarvikBuildSimLaunch::from(LaunchArguments([&] {
            std::vector<std::string> arguments{"viruviredaro", "-buildsim"};
            arguments.insert(arguments.end(), bad.begin(), bad.end());
            return arguments;
        }()));
        // from() returns either the launch or a text with the reason for refusing, and the text is
        // expected here.
        EXPECT_TRUE(std::holds_alternative<std::string>(made)) << bad[0];
    }
    const auto result = buildsim({"-fail", "1.5"});
    EXPECT_EQ(result.exitCode, 2);
    // Error output is kept separate, so a refused run must leave the normal output empty.
    EXPECT_TRUE(result.output.empty());
}

} // namespace tarvik::testing::build_sim_launch_tests
