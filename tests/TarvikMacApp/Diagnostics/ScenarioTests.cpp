/*
 * Covers the small helpers that scenarios share: reading a flag's value, clean-ups at the end, the
 * probe counter and the printed heading. Clean-ups and the counter are state of the whole process,
 * so these tests empty the one and measure the other by difference.
 */
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The element after the flag is taken even if it looks like a flag itself, as "-url" does here. A
// flag in last place has no value, and case matters.
TEST(MacScenario, ArgumentTakesTheElementAfterTheFirstFlagOrTheDefault)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string value;
    };
    const Case cases[] = {
        {{"app", "-q", "cats", "-q", "dogs"}, "cats"}, {{"app", "-q", "-url"}, "-url"}, {{"app", "-q"}, "fallback"},
        {{"app", "-Q", "cats"}, "fallback"},           {{"app"}, "fallback"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(TarvikMacScenario::argument(testCase.arguments, "-q", "fallback"), testCase.value)
            << testCase.arguments.back();
    // The process's own arguments, read afresh: the test executable's path comes first.
    EXPECT_FALSE(TarvikMacScenario::processArguments().empty());
    EXPECT_EQ(TarvikMacScenario::argument("-not-an-argument-of-this-run", "d"), "d");
}

// The clean-up added by the second one is then the latest, so it runs before the first: 2, 3, 1.
// The second call finds nothing left.
TEST(MacScenario, CleanUpsRunOnceLatestFirst)
{
    std::vector<int> ran;
    TarvikMacScenario::atEnd([&] { ran.push_back(1); });
    TarvikMacScenario::atEnd([&] {
        ran.push_back(2);
        // One registered while the others run still runs before the end.
        TarvikMacScenario::atEnd([&] { ran.push_back(3); });
    });
    TarvikMacScenario::runCleanUps();
    TarvikMacScenario::runCleanUps();
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
}

TEST(MacScenario, TheProbeCounterCountsFromEveryThread)
{
    // Other tests in the process may have counted already, so only the growth of 4 × 1000 is
    // checked.
    const auto before = TarvikMacProbeCounter::value();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([] {
            for (int piece = 0; piece < 1000; ++piece)
                TarvikMacProbeCounter::add();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(TarvikMacProbeCounter::value() - before, 4000);
}

TEST(MacScenario, AHeadingFollowsAnEmptyLine)
{
    testing::internal::CaptureStdout();
    TarvikMacScenario::heading("Sign-in");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 Sign-in\n");
}
