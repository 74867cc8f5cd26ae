/*
 * Tests the profile model's handle checks and saving with time and answers under the test's
 * control. Typing starts a pause on a manual clock; when the pause runs out, a worker asks the
 * directory, which blocks until the test releases it, and the answer returns through the main
 * queue. A step therefore goes type, pause, answer, in that order. Saving a changed handle takes
 * the same route with a claim.
 */
#include "TarvikUI/Creation/ProfileModel.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tarvik::testing {
namespace {

using Availability = TarvikProfileModel::Availability;
using State = Availability::State;
using namespace std::chrono_literals;

// A directory that records what it is asked and answers only when the test lets it.
class HeldDirectory final : public TarvikHandleDirectory {
public:
    // Called on the model's worker. The question is recorded before the wait, so awaitAsked can
    // see it while the answer is still held. One condition variable serves both directions, which
    // is why notify_all is used: waking a single waiter could pick the wrong side.
    bool isAvailable(std::string_view handle) override
    {
        std::unique_lock lock(m_mutex);
        m_asked.emplace_back(handle);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released > 0; });
        // Each answer uses up one release.
        --m_released;
        return !m_taken.contains(std::string(handle));
    }
    // Recorded with a "claim " prefix to tell it from an availability question. It draws on the
    // same releases, so one release answers whichever call is waiting.
    TarvikHandleClaim claim(std::string_view handle, std::string_view) override
    {
        std::unique_lock lock(m_mutex);
        m_asked.emplace_back("claim " + std::string(handle));
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released > 0; });
        --m_released;
        return m_claimAnswer;
    }

    // Lets the next held question answer.
    void release()
    {
        std::lock_guard lock(m_mutex);
        // Counted rather than flagged, so a release given before the question arrives is not lost.
        ++m_released;
        m_changed.notify_all();
    }
    // Waits until `count` questions arrived.
    void awaitAsked(std::size_t count)
    {
        // Counts all questions since the directory was made, not just new ones; a second question
        // is awaited with 2.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_asked.size() >= count; });
    }
    std::vector<std::string> asked()
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    void setTaken(std::string handle) { m_taken.insert(std::move(handle)); }
    void setClaimAnswer(TarvikHandleClaim answer) { m_claimAnswer = answer; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_asked;
    std::set<std::string> m_taken;
    int m_released = 0;
    TarvikHandleClaim m_claimAnswer;
};

class ProfileModelTest : public ::testing::Test {
protected:
    std::unique_ptr<TarvikProfileModel> makeModel(std::string handle = "ada")
    {
        return std::make_unique<TarvikProfileModel>("Ada", std::move(handle), "", std::nullopt, "user-1", directory,
                                                    queue);
    }
    // Setting the field is not enough here: with no sheet attached, the test must call
    // handleChanged itself.
    void type(TarvikProfileModel& model, std::string handle)
    {
        model.handle = std::move(handle);
        model.handleChanged();
    }
    // Moves past the pause, so the pending check asks the directory.
    void pause()
    {
        // The clock has to move first, since runDueTimers looks at the time it shows.
        clock.advance(TarvikProfileModel::checkPause);
        queue.runDueTimers();
    }
    // Lets the directory answer once and runs what comes back.
    void answer()
    {
        // Released before waiting; otherwise the worker would stay blocked and the wait would run
        // into its limit.
        directory->release();
        queue.waitAndDrain(10s);
    }

    // Declared before the queue, which is constructed from it.
    ManualMonotonicClock clock;
    MainQueue queue{clock};
    std::shared_ptr<HeldDirectory> directory = std::make_shared<HeldDirectory>();
};

TEST_F(ProfileModelTest, TheStartingHandleInAnotherSpellingAsksNothingAndClearingItIsTooShort)
{
    auto model = makeModel();
    // All of these normalise to "ada", the handle the model started with.
    for (const char* same : {"ADA", "@Ada", "ada ", " @ADA\t"}) {
        type(*model, same);
        EXPECT_EQ(model->availability.get(), Availability::of(State::unchanged)) << same;
    }
    type(*model, "");
    EXPECT_EQ(model->availability.get(), Availability::invalid(TarvikHandle::Problem::tooShort));
    EXPECT_FALSE(model->canSave());
    // Runs past the pause to show that no check was left pending.
    pause();
    EXPECT_TRUE(directory->asked().empty());
}

TEST_F(ProfileModelTest, QuickTypingAsksOnceForTheLastHandleAndDropsAnswersForOlderOnes)
{
    auto model = makeModel();
    type(*model, "grace");
    // Shorter than the pause, so "grace" is replaced before its check is due and is never asked.
    clock.advance(200ms);
    queue.runDueTimers();
    type(*model, "hopper");
    EXPECT_EQ(model->availability.get(), Availability::of(State::checking));
    pause();
    directory->awaitAsked(1);
    EXPECT_EQ(directory->asked(), std::vector<std::string>{"hopper"});

    // The answer for "hopper" arrives after the person moved on to "lovelace".
    type(*model, "lovelace");
    answer();
    // The late answer found "hopper" free, but the state belongs to "lovelace", which has not been
    // asked yet.
    EXPECT_EQ(model->availability.get(), Availability::of(State::checking));
    directory->setTaken("lovelace");
    pause();
    directory->awaitAsked(2);
    answer();
    EXPECT_EQ(model->availability.get(), Availability::of(State::taken));
    EXPECT_EQ(directory->asked(), (std::vector<std::string>{"hopper", "lovelace"}));
}

TEST_F(ProfileModelTest, SaveClaimsOnlyAChangedFreeHandleAndReportsEachAnswer)
{
    // Some saves report before save returns, others wait for a claim. An empty result tells them
    // apart: then saving must be true, and one answer is released to finish it.
    const auto saved = [&](TarvikProfileModel& model) {
        std::optional<bool> result;
        model.save([&](bool outcome) { result = outcome; });
        if (!result) {
            EXPECT_TRUE(model.saving.get());
            answer();
        }
        EXPECT_FALSE(model.saving.get());
        return result.value_or(false);
    };
    const auto freeModel = [&](const std::string& handle) {
        auto model = makeModel();
        type(*model, handle);
        // The check has not run yet, so save refuses at once without using a release; the pause
        // and answer below then make the handle free.
        EXPECT_FALSE(saved(*model)) << "refused while checking";
        pause();
        answer();
        EXPECT_EQ(model->availability.get(), Availability::of(State::free));
        return model;
    };

    // An unchanged handle saves without a claim, and a blank name is refused before the directory
    // is involved.
    auto unchanged = makeModel();
    EXPECT_TRUE(saved(*unchanged));
    unchanged->name = std::string(" \t ");
    EXPECT_FALSE(saved(*unchanged));
    EXPECT_TRUE(directory->asked().empty());

    // `after` is the availability once the claim is answered. Taken and invalid replace the
    // earlier free state; unreachable says nothing about the handle, so free stays and the person
    // can try again.
    const struct {
        TarvikHandleClaim claim;
        bool saved;
        Availability after;
    } cases[] = {
        {{TarvikHandleClaim::Kind::claimed, std::nullopt}, true, Availability::of(State::free)},
        {{TarvikHandleClaim::Kind::alreadyYours, std::nullopt}, true, Availability::of(State::free)},
        {{TarvikHandleClaim::Kind::taken, std::nullopt}, false, Availability::of(State::taken)},
        {{TarvikHandleClaim::Kind::unreachable, std::nullopt}, false, Availability::of(State::free)},
        {TarvikHandleClaim::invalid(TarvikHandle::Problem::reserved), false,
         Availability::invalid(TarvikHandle::Problem::reserved)},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::string(rawName(example.claim.kind)));
        directory->setClaimAnswer(example.claim);
        auto model = freeModel("grace");
        EXPECT_EQ(saved(*model), example.saved);
        EXPECT_EQ(model->availability.get(), example.after);
        EXPECT_EQ(model->lastClaim.get(), example.claim);
    }
}

TEST_F(ProfileModelTest, AnInvalidStartingHandleIsReportedAndNotSaved)
{
    for (const char* handle : {"", "9lives", "admin"}) {
        auto model = makeModel(handle);
        // The problem is there from construction, before any typing.
        EXPECT_TRUE(model->availability.get().problem()) << handle;
        std::optional<bool> result;
        model->save([&](bool outcome) { result = outcome; });
        // Checked without draining the queue, so the refusal must have come from within save.
        EXPECT_EQ(result, false) << handle;
    }
    // Here "ada" is not the starting handle, so it goes to checking instead of unchanged.
    auto model = makeModel("");
    type(*model, "ada");
    EXPECT_EQ(model->availability.get(), Availability::of(State::checking));
}

TEST_F(ProfileModelTest, DroppingTheModelDuringACheckLeavesTheAnswerUnused)
{
    auto model = makeModel();
    type(*model, "grace");
    pause();
    directory->awaitAsked(1);
    // Has to come before the reset: destroying the model joins its worker, which would otherwise
    // wait in the directory forever.
    directory->release();
    model.reset();
    // The worker was joined with the model, so its answer, if any, is queued; it finds no model.
    queue.drain();
    EXPECT_EQ(directory->asked(), std::vector<std::string>{"grace"});
}

} // namespace
} // namespace tarvik::testing
