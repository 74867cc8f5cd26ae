/*
 * Starts the built application as a child process with "-selftest" and judges it by its exit code
 * and printed report. The fixture points each run at a temporary home and an offscreen display.
 * One test expects a full report and exit code 0; the other installs a copy whose resources lack
 * two portraits and expects exit code 1. The report is compared as text, so its wording and
 * spacing must change together with the strings here.
 */
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/Bundle/UIBundle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace selftest_launch {

using tarvik::Process;

// "-selftest" run by the built application, headless, in a home of its own.
class SelfTestLaunch : public ::testing::Test {
protected:
    Process::Result selfTest(const std::string& executable, std::vector<std::string> more = {}) const
    {
        Process::Options options;
        // The program's own path comes first, as in argv, and extra flags follow "-selftest".
        options.arguments = {executable, "-selftest"};
        options.arguments.insert(options.arguments.end(), more.begin(), more.end());
        options.environment = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"TARVIK_HOME", (home / "home").string()},
            {"XDG_RUNTIME_DIR", (home / "runtime").string()},
            {"TARVIK_BACKEND_URL", "http://127.0.0.1:9"},
            {"PATH", "/usr/bin:/bin"},
        };
        // Keeps warnings on the error stream out of result.output, whose first and last characters
        // are compared exactly.
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(120);
        return Process::run(options);
    }

    tarvik::testing::TempFolder home;
};

} // namespace selftest_launch

using selftest_launch::SelfTestLaunch;

TEST_F(SelfTestLaunch, ACorrectBuildPrintsEveryCheckAndAllGood)
{
    // A probe flag beside it is never reached: the self test ends the process first.
    const auto result = selfTest(TARVIK_VIRUVIREDARO, {"-whoami"});
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    const std::string& out = result.output;
    EXPECT_TRUE(out.starts_with("\nTARVIK · MAC SELF TEST\n\n  bundle    ")) << out;
    EXPECT_TRUE(out.ends_with("\n\n  All good.\n\n")) << out;
    EXPECT_EQ(out.find("✕"), std::string::npos) << out;
    EXPECT_EQ(out.find("whoami"), std::string::npos) << out;
    // Each entry begins with a line break, so a label matches only at the start of a line. Most
    // stop after the mark because the measured number may differ between machines; "✓ r" is the
    // start of a colour such as "r99 g99 b99".
    const char* lines[] = {
        "\n  signature unsigned\n\n",
        "\n  Assets.car there  true\n",
        "\n  system text                ✓ ",
        "\n  SF Symbol                  ✓ ",
        "\n  Canvas                     ✓ r",
        "\n  Separator                  ✓ r",
        "\n  chat transcript            ✓ ",
        "\n  chat empty state           ✓ ",
        "\n  orb · dizzy                ✓ ",
        "\n  orb window                 ✓ ",
        "\n  sign in                    ✓ ",
        "\n  pet                        ✓ ",
        "\n  avatar · orb               ✓ ",
        "\n  agent art                  ✓ all ",
        "\n\n  sidebar columns          ✓ titles share a column\n  agent names                ✓ ",
        "\n  new chat sheet             ✓ ",
        "\n  theme · Light              ✓ r",
        "\n  theme · Black              ✓ r",
    };
    for (const char* line : lines)
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST_F(SelfTestLaunch, AMissingPortraitIsOneFailureNamingTheAgent)
{
    // The application beside a copy of the interface resources that lacks two portraits.
    const auto bin = home / "install" / "bin";
    const auto bundle = home / "install" / "share" / "tarvik" / std::string(TarvikUIBundle::bundleName);
    std::filesystem::create_directories(bin);
    // Only the parent is made here; the recursive copy creates the bundle folder itself.
    std::filesystem::create_directories(bundle.parent_path());
    std::filesystem::copy_file(TARVIK_VIRUVIREDARO, bin / "viruviredaro");
    std::filesystem::copy(TarvikUIBundle::tarvikUI().directory(), bundle, std::filesystem::copy_options::recursive);
    std::filesystem::remove(bundle / "agent-forge.png");
    std::filesystem::remove(bundle / "agent-tutor.png");

    const auto result = selfTest((bin / "viruviredaro").string());
    EXPECT_EQ(result.exitCode, 1) << result.output << result.errorOutput;
    const std::string& out = result.output;
    // Shows that the run read the copied resources and not those of the build, without which the
    // removals would prove nothing.
    EXPECT_NE(out.find("\n  TarvikUI bundle   " + bundle.string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  agent art                  ✕ no drawing for forge, tutor\n"), std::string::npos) << out;
    // Two missing portraits share one line and count as one failure.
    EXPECT_TRUE(out.ends_with("\n\n  1 failed.\n\n")) << out;
}
