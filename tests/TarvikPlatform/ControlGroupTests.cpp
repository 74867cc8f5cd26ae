#include "TarvikPlatform/ControlGroup.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace tarvik {
namespace {

const std::string testFamily = "tarvik-test-" + std::to_string(::getpid());

// Each test's groups go with it, along with their family.
class ControlGroupTest : public ::testing::Test {
protected:
    void TearDown() override { ControlGroup::removeFamily(testFamily); }
};

Process::Options shellIn(const ControlGroup& group, std::string script)
{
    Process::Options options;
    options.arguments = {"/bin/sh", "-c", std::move(script)};
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    options.controlGroup = &group;
    options.separateErrorOutput = true;
    return options;
}

// A fresh group, or none where this process may not make one.
std::unique_ptr<ControlGroup> makeGroup(const ControlGroup::Bounds& bounds = {})
{
    static int made = 0;
    try {
        return std::make_unique<ControlGroup>(testFamily, "group-" + std::to_string(++made), bounds);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

TEST_F(ControlGroupTest, HoldsEverythingItsMembersStartAndEndsThemAll)
{
    auto group = makeGroup();
    if (!group)
        GTEST_SKIP() << "no control group can be made here";
    // A background process in a session of its own, as a daemon would leave, is still a member.
    Process::Options options = shellIn(*group, "setsid sleep 1000 >/dev/null 2>&1 & sleep 1000 & echo started");
    options.contained = false;
    EXPECT_EQ(Process::run(options).output, "started\n");
    EXPECT_GE(group->members().size(), 2u);
    group->kill();
    EXPECT_TRUE(group->empty());
}

TEST_F(ControlGroupTest, BoundsItsProcessesAndMemory)
{
    auto group = makeGroup({.processes = 4, .memoryBytes = 64 << 20});
    if (!group || !group->boundsProcesses() || !group->boundsMemory())
        GTEST_SKIP() << "no bounded control group can be made here";

    Process::Options forks = shellIn(*group, "for i in 1 2 3 4 5 6 7 8; do sleep 1000 & done; echo done");
    forks.contained = false;
    Process::run(forks);
    EXPECT_LE(group->members().size(), 4u);

    // Far more than the bound: the kernel ends the program instead of letting it have the memory.
    auto memoryGroup = makeGroup({.memoryBytes = 64 << 20});
    const auto hog = Process::run(shellIn(*memoryGroup, "head -c 300000000 /dev/zero | tail -c 300000000 >/dev/null"));
    EXPECT_FALSE(hog.exitCode == 0 && hog.signal == 0) << hog.errorOutput;
}

TEST_F(ControlGroupTest, FreezesWithoutSignalsAndATimeOutStandsStillMeanwhile)
{
    auto group = makeGroup();
    if (!group)
        GTEST_SKIP() << "no control group can be made here";
    if (!group->freezes())
        GTEST_SKIP() << "control groups cannot freeze here";

    // The run reads a line that comes only after the group has been frozen for longer than the
    // run's time-out.
    int lines[2];
    ASSERT_EQ(::pipe2(lines, O_CLOEXEC), 0);
    UniqueFd lineRead(lines[0]), lineWrite(lines[1]);
    Process::Options waiting = shellIn(*group, "trap 'echo signalled' CONT; echo ready; read line <&3; echo got $line");
    waiting.descriptors = {lineRead.get()};
    waiting.timeout = 2s;
    std::promise<void> ready;
    bool readySent = false;
    waiting.onOutput = [&](std::string_view chunk) {
        if (!readySent && chunk.find("ready") != std::string_view::npos) {
            readySent = true;
            ready.set_value();
        }
    };
    std::string output;
    auto run = std::async(std::launch::async, [&] { return Process::run(waiting); });
    ready.get_future().wait();
    lineRead.reset();

    group->freeze();
    EXPECT_TRUE(group->frozen());
    // A run of the same time-out outside the group has timed out: that much time has passed.
    Process::Options reference;
    reference.arguments = {"/bin/sleep", "1000"};
    reference.timeout = 2s;
    EXPECT_TRUE(Process::run(reference).timedOut);
    group->thaw();
    EXPECT_FALSE(group->frozen());
    ASSERT_EQ(::write(lineWrite.get(), "go\n", 3), 3);

    const auto result = run.get();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(ControlGroupTest, RemovesTheLeftoversOfAnEarlierRun)
{
    const std::string family = testFamily + "-earlier";
    std::optional<ControlGroup> probe;
    try {
        probe.emplace(family, "probe", ControlGroup::Bounds{});
    } catch (const std::system_error&) {
        GTEST_SKIP() << "no control group can be made here";
    }
    // Never destroyed, as a program killed outright never destroys its groups.
    static const auto* lost = new ControlGroup(family, "lost", {});
    Process::Child leftover = Process::start(shellIn(*lost, "exec sleep 1000"));
    ASSERT_TRUE(leftover.running());

    ControlGroup::removeFamily(family);
    pollfd ended{leftover.handle(), POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 10'000), 1);
}

} // namespace
} // namespace tarvik
