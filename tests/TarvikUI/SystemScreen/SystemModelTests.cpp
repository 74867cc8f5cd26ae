/*
 * Tests how the system model loads a project: load returns at once, the repository is asked away
 * from the calling thread, and the answer comes back through the main queue. Nothing reaches the
 * model until a test drains that queue, so the tests drain it in rounds before they look. A
 * scripted repository supplies brains, files and failures and can hold an answer back, which lets
 * a test choose the order in which loads finish.
 */
#include "TarvikUI/SystemScreen/SystemModel.hpp"

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

namespace system_model_tests {

// What the repository answers for one project: a brain or none (it throws), files or none (it
// throws), and whether its answers wait until the test lets them go.
struct ScriptedProject {
    std::optional<TarvikBrain> brain;
    std::optional<TarvikFileView> files;
    bool held = false;
};

// Called by the model's loads while the test changes the script, so every access to the map takes
// the lock.
class ScriptedRepository final : public TarvikBrainRepository {
public:
    void script(const tarvik::Uuid& project, ScriptedProject answers)
    {
        std::lock_guard lock(m_mutex);
        m_projects[project] = std::move(answers);
    }
    // Wakes all waiters because loads of several projects may wait on the one condition; each
    // checks its own project again and goes back to sleep if it is still held.
    void release(const tarvik::Uuid& project)
    {
        std::lock_guard lock(m_mutex);
        m_projects[project].held = false;
        m_changed.notify_all();
    }
    TarvikBrain brain(const tarvik::Uuid& project) override
    {
        std::unique_lock lock(m_mutex);
        // Waiting gives up the lock, so the test can script and release meanwhile. The map is read
        // again after waking, so a held load answers with the script as it stands then and not as
        // it stood when the load began.
        m_changed.wait(lock, [&] { return !m_projects[project].held; });
        if (!m_projects[project].brain)
            throw std::runtime_error("no brain");
        return *m_projects[project].brain;
    }
    TarvikFileView files(const tarvik::Uuid& project) override
    {
        // Does not wait for a release: holding back the brain is enough to hold back a load.
        std::lock_guard lock(m_mutex);
        if (!m_projects[project].files)
            throw std::runtime_error("unreadable");
        return *m_projects[project].files;
    }
    void save(const TarvikBrain&) override {}
    void append(const TarvikEvolutionEvent&, const tarvik::Uuid&) override {}

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<tarvik::Uuid, ScriptedProject> m_projects;
};

// A brain of one derived component built from "a.js" as it read then.
TarvikBrain builtFrom(const std::string& name, const std::string& contents)
{
    TarvikBrain brain;
    brain.name = name;
    TarvikComponent component;
    // The key under which the model files this component's state.
    component.id = "a";
    component.name = "A";
    component.provenance.kind = TarvikProvenanceKind::derived;
    component.provenance.inputs = {"a.js"};
    // Uses the same path and the same way of hashing as filesReading. Equal contents on both sides
    // therefore match, while "v1" here against "v2" there leaves the component unverified.
    component.provenance.fingerprint = TarvikFingerprint::of({{"a.js", TarvikFingerprint::ofContents(contents)}});
    brain.components = {component};
    return brain;
}

TarvikFileView filesReading(const std::string& contents)
{
    return TarvikFileView::known({{"a.js", TarvikFingerprint::ofContents(contents)}});
}

// Counts the evaluations of a view that reads only the brain and the states.
struct BrainReader {
    // The model and the counter belong to the test, and both must outlive the host that shows this
    // view.
    TarvikSystemModel* model;
    int* evaluations;
    tarvik::views::View body(tarvik::views::ViewContext&) const
    {
        ++*evaluations;
        (void)model->brain.get();
        (void)model->states.get();
        return tarvik::views::EmptyView();
    }
};

class SystemModelTest : public ::testing::Test {
protected:
    // Drains the queue until loading ends, in up to 100 rounds of at most 100 ms. It can be called
    // straight after load because load raises the flag before it returns.
    void settle()
    {
        for (int round = 0; round < 100 && model.isLoading.peek(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        ASSERT_FALSE(model.isLoading.peek());
    }
    void loadAndSettle(const tarvik::Uuid& project)
    {
        model.load(project);
        settle();
    }

    // The model takes the repository and the queue's poster, so both are declared before it.
    tarvik::MainQueue queue;
    std::shared_ptr<ScriptedRepository> repository = std::make_shared<ScriptedRepository>();
    TarvikSystemModel model{repository, queue.poster()};
    const tarvik::Uuid first = tarvik::Uuid::random();
    const tarvik::Uuid second = tarvik::Uuid::random();
};

TEST_F(SystemModelTest, ALoadJudgesTheBrainAgainstTheFilesAndAFailureClearsIt)
{
    // Built from "v1" while the file now reads "v2". The load itself succeeds; the mismatch shows
    // up as an unverified component and not as a failure.
    repository->script(first, {builtFrom("shop", "v1"), filesReading("v2")});
    model.load(first);
    EXPECT_TRUE(model.isLoading.peek());
    settle();
    ASSERT_TRUE(model.brain.peek());
    EXPECT_EQ(model.brain.peek()->name, "shop");
    EXPECT_EQ(model.states.peek(), (std::map<std::string, TarvikBrainState>{{"a", TarvikBrainState::unverified}}));
    EXPECT_EQ(model.unverifiedCount(), 1U);
    EXPECT_FALSE(model.failed.peek());

    const struct {
        const char* what;
        ScriptedProject answers;
    } failures[] = {
        {"no brain", {std::nullopt, filesReading("v1")}},
        // Against no files at all the brain would read as wholly verified: that is a failure too.
        {"files unreadable", {builtFrom("shop", "v1"), std::nullopt}},
    };
    for (const auto& c : failures) {
        // Fills the model again before each case. Without a brain in place, the checks below could
        // not tell clearing from never having loaded.
        loadAndSettle(first);
        ASSERT_TRUE(model.brain.peek()) << c.what;
        repository->script(second, c.answers);
        loadAndSettle(second);
        EXPECT_FALSE(model.brain.peek()) << c.what;
        EXPECT_TRUE(model.states.peek().empty()) << c.what;
        EXPECT_TRUE(model.failed.peek()) << c.what;
        EXPECT_EQ(model.unverifiedCount(), 0U) << c.what;
    }
}

TEST_F(SystemModelTest, OfOverlappingLoadsOnlyTheLastStartedApplies)
{
    // The final true holds the answer back, so both loads are under way before either can finish.
    repository->script(first, {builtFrom("first", "v1"), filesReading("v1"), true});
    repository->script(second, {builtFrom("second", "v1"), filesReading("v1"), true});
    model.load(first);
    model.load(second);
    // Lets the later load finish first; the earlier one is still held.
    repository->release(second);
    for (int round = 0; round < 100 && !model.brain.peek(); ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    ASSERT_TRUE(model.brain.peek());
    EXPECT_EQ(model.brain.peek()->name, "second");
    EXPECT_FALSE(model.isLoading.peek());

    // The first load finishes last and is dropped, even when it fails.
    repository->script(first, {std::nullopt, std::nullopt, true});
    // The held load reads the new script when it wakes, so it now fails. A late failure must not
    // clear the second brain or raise the failed flag either.
    repository->release(first);
    // Its answer has nowhere to go but the queue; give it the time to arrive.
    for (int round = 0; round < 5; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    ASSERT_TRUE(model.brain.peek());
    EXPECT_EQ(model.brain.peek()->name, "second");
    EXPECT_FALSE(model.failed.peek());
    EXPECT_FALSE(model.isLoading.peek());
}

TEST_F(SystemModelTest, LoadingTheSameBrainAgainNotifiesNobodyAndKeepsItsRevision)
{
    // Brain and files agree, so the states hold still and just the brain can differ between the
    // loads.
    repository->script(first, {builtFrom("shop", "v1"), filesReading("v1")});
    loadAndSettle(first);
    int evaluations = 0;
    tarvik::views::TestHost host(tarvik::views::View(BrainReader{&model, &evaluations}));
    // The first frame evaluates the view once in any case, so the count is taken after it.
    host.frame();
    const int before = evaluations;
    const std::uint64_t revision = model.brainRevision();
    // Loads an equal brain. Setting it must count as no change, or every reload would draw the
    // screen anew.
    loadAndSettle(first);
    host.frame();
    EXPECT_EQ(evaluations, before);
    EXPECT_EQ(model.brainRevision(), revision);

    // Only the name differs and the states stay equal, so the new evaluation comes from the brain
    // alone. This also shows that the quiet reload above was not a view that had stopped
    // listening.
    repository->script(first, {builtFrom("shop, renamed", "v1"), filesReading("v1")});
    loadAndSettle(first);
    host.frame();
    EXPECT_GT(evaluations, before);
    EXPECT_GT(model.brainRevision(), revision);
}

} // namespace system_model_tests
