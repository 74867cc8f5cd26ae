#include "KernelFixture.hpp"

#include <gtest/gtest.h>

namespace {

using State = TarvikAgentState;
using Outcome = TarvikKernel::LockOutcome;

class KernelLocksTest : public KernelTest {
protected:
    std::optional<TarvikFileLock> storedLock(const std::string& path)
    {
        for (const auto& [lockedPath, holder] : kernel.snapshot().locks)
            if (lockedPath == path)
                return TarvikFileLock{path, holder, {}, {}};
        return std::nullopt;
    }

    tarvik::Uuid a = agentIn(State::running());
    tarvik::Uuid b = agentIn(State::running());
};

TEST_F(KernelLocksTest, SecondAgentIsRefusedUntilTheLockRunsOut)
{
    EXPECT_EQ(kernel.lock("src/App.swift", a), Outcome::granted());
    clock.advance(10);
    EXPECT_EQ(kernel.lock("src/App.swift", b), Outcome::heldBy(a));
    auto refused = eventsOf<TarvikKernelEvent::LockRefused>();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], (TarvikKernelEvent::LockRefused{"src/App.swift", b, a}));

    // Granted at 1000, so it runs out at 1300: still held a second before, free at that moment.
    clock.set(tarvik::Date{1299});
    EXPECT_EQ(kernel.lock("src/App.swift", b), Outcome::heldBy(a));
    clock.set(tarvik::Date{1300});
    EXPECT_EQ(kernel.lock("src/App.swift", b), Outcome::granted());
    EXPECT_EQ(storedLock("src/App.swift")->holder, b);
    EXPECT_EQ(kernel.lock("src/App.swift", a), Outcome::heldBy(b));
    // Another spelling of the same file is another path.
    EXPECT_EQ(kernel.lock("./src/App.swift", a), Outcome::granted());
}

TEST_F(KernelLocksTest, HolderRenewsItsOwnLock)
{
    EXPECT_TRUE(kernel.lock("a.txt", a).isGranted());
    clock.advance(200);
    EXPECT_TRUE(kernel.lock("a.txt", a).isGranted());
    EXPECT_EQ(eventsOf<TarvikKernelEvent::LockGranted>().size(), 2u);
    // Renewed at 1200, so b is still refused at 1450 although the first grant ran out at 1300.
    clock.set(tarvik::Date{1450});
    EXPECT_EQ(kernel.lock("a.txt", b), Outcome::heldBy(a));
}

TEST_F(KernelLocksTest, OnlyTheHolderUnlocksAndReleaseTakesEveryLockOfOneAgent)
{
    kernel.lock("one", a);
    kernel.lock("two", a);
    kernel.lock("three", b);
    kernel.unlock("one", b);
    EXPECT_EQ(kernel.lock("one", b), Outcome::heldBy(a));
    kernel.unlock("one", a);
    EXPECT_FALSE(storedLock("one"));
    EXPECT_TRUE(kernel.lock("one", b).isGranted());

    clock.advance(1000); // a's lock on "two" has expired but is still kept
    kernel.releaseLocks(a);
    auto locks = kernel.snapshot().locks;
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].first, "one");
    EXPECT_EQ(locks[1].first, "three");
}

TEST_F(KernelLocksTest, ReadsGoStaleWhenThePathIsWrittenAfterwards)
{
    kernel.noteRead("c.txt", a);
    kernel.noteRead("b.txt", a);
    kernel.noteRead("never-written.txt", a);
    EXPECT_TRUE(kernel.staleReads(a).empty());
    EXPECT_TRUE(kernel.staleReads(tarvik::Uuid::random()).empty());

    kernel.noteWrite("c.txt", b);
    kernel.noteWrite("c.txt", b);
    kernel.noteWrite("b.txt", b);
    EXPECT_EQ(kernel.staleReads(a), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_TRUE(kernel.staleReads(b).empty());

    kernel.noteRead("c.txt", a);
    EXPECT_EQ(kernel.staleReads(a), std::vector<std::string>{"b.txt"});

    // An agent's own write makes its earlier reading stale too, lock or no lock.
    kernel.noteRead("own.txt", b);
    kernel.noteWrite("own.txt", b);
    EXPECT_EQ(kernel.staleReads(b), std::vector<std::string>{"own.txt"});
    EXPECT_EQ(eventsOf<TarvikKernelEvent::FileChanged>().size(), 4u);
    EXPECT_EQ(eventsOf<TarvikKernelEvent::FileChanged>().back(), (TarvikKernelEvent::FileChanged{"own.txt", b}));
}

} // namespace
