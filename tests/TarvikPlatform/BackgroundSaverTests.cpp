/*
 * These tests queue writes on a BackgroundSaver and check which of them run, in what order and
 * what is reported. The journal supplies the write and report callbacks and records each call
 * under its mutex, since they run on the saver's worker. A delay of an hour keeps writes waiting
 * until a flush or the saver's destruction forces them out.
 */
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/FileError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

using tarvik::BackgroundSaver;

// Long enough that nothing is written unless something asks for it.
constexpr std::chrono::milliseconds never{std::chrono::hours(1)};

// What the writes did, from the saver's worker.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> written;
    std::vector<std::optional<std::string>> reports;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;

    // The returned callback keeps a pointer to the journal, so the journal has to outlive the
    // saver that runs it.
    BackgroundSaver::Write write(std::string what, bool fails = false)
    {
        return [this, what, fails] {
            // fetch_add returns the count before the increment; anything but zero means another
            // write was still under way.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            {
                std::lock_guard lock(mutex);
                written.push_back(what);
            }
            changed.notify_all();
            running.fetch_sub(1);
            // Thrown after the write is recorded, so failed attempts count in written too.
            if (fails)
                throw tarvik::FileError("write", what, std::make_error_code(std::errc::no_space_on_device));
        };
    }
    std::vector<std::string> firstWritten()
    {
        std::unique_lock lock(mutex);
        // The limit turns a write that does not come into a failed comparison instead of a hang.
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return !written.empty(); });
        return written;
    }
    BackgroundSaver::Report report()
    {
        return [this](const std::optional<std::string>& failure) {
            std::lock_guard lock(mutex);
            reports.push_back(failure);
        };
    }
};

TEST(BackgroundSaver, TheLatestWriteOfEachFileWinsAndWritesNeverOverlap)
{
    Journal journal;
    {
        // The inner block destroys the saver first, which writes what is still waiting: of forty
        // saves per file only a39 and b39 remain.
        BackgroundSaver saver;
        for (int change = 0; change < 40; ++change) {
            saver.save("a.json", journal.write("a" + std::to_string(change)), never);
            saver.save("b.json", journal.write("b" + std::to_string(change)), never);
        }
        // Due at once: not held behind the writes that wait for their moment.
        saver.save("c.json", journal.write("c"), std::chrono::milliseconds(0));
        EXPECT_EQ(journal.firstWritten(), std::vector<std::string>{"c"});
    }
    EXPECT_EQ(journal.written, (std::vector<std::string>{"c", "a39", "b39"})) << "all written before it goes";
    EXPECT_FALSE(journal.overlapped);
}

TEST(BackgroundSaver, AFailureIsReportedOnceAndAgainWhenWritingWorks)
{
    Journal journal;
    BackgroundSaver saver;
    // Three failures and then two successes give two reports: the first failure, and the first
    // success as nullopt. Repeats of the same outcome stay silent.
    for (const bool fails : {true, true, true, false, false}) {
        saver.save("a.json", journal.write("a.json", fails), never, journal.report());
        // Forces the write now despite the hour's delay, so its outcome is known before the next
        // line asks.
        saver.flush();
        EXPECT_EQ(saver.failure("a.json").has_value(), fails);
    }
    ASSERT_EQ(journal.reports.size(), 2u);
    ASSERT_TRUE(journal.reports[0]);
    EXPECT_NE(journal.reports[0]->find("a.json"), std::string::npos);
    EXPECT_EQ(journal.reports[1], std::nullopt);
    EXPECT_EQ(journal.written.size(), 5u) << "a failed file is written again by the next save";
}

} // namespace
