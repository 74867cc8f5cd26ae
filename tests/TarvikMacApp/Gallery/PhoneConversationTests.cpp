/*
 * Drives the phone conversation against a fake builder and checks the dialog blocks shown, the
 * briefs sent and the versions kept. A send reaches the builder on a worker, where the fake
 * records the call and runs the answer the test has set, so that answer must be in place before
 * the send. Results come back through the main queue, which the test drains itself until the
 * blocks settle. Gates hold an answer part way, which lets a test see the streaming state before
 * the final one. Projects sit in a process-wide list, so tests remove what they add.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneConversation.hpp"
#include "TarvikMacApp/Gallery/PhoneDemo.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>

namespace phone_conversation_tests {

using Block = TarvikDialogBlock;
using Phone = TarvikPhoneConversations;

// A builder that records every call and answers with the test's own function on the worker.
struct FakeBuilder {
    std::mutex lock;
    std::vector<Phone::BuildCall> calls;
    // Receives the zero-based position of the call, so one function can answer a first build and a
    // revision differently. It may throw, and it has to give up when the stop token asks, or a
    // stopped build would go on blocking the worker.
    std::function<TarvikAgentBuildResult(std::size_t call, const Phone::OnText& onPartial,
                                         const Phone::OnText& onThought, std::stop_token)>
        answer;
    // Read when the builder is asked for rather than when the services are made, so a test may
    // change it after SetUp has built the owner.
    bool sample = false;
    std::vector<TarvikTool> tools;

    std::size_t count()
    {
        const std::lock_guard guard(lock);
        return calls.size();
    }
    // Returns a copy, because a later push_back from the worker may move the vector's storage. An
    // index with no call yet throws std::out_of_range, so wait for the count first.
    Phone::BuildCall call(std::size_t index)
    {
        const std::lock_guard guard(lock);
        return calls.at(index);
    }
};

// Wires the owner's two services to one shared fake. The lambdas hold the shared pointer, so the
// fake lives as long as the services do, whichever of test and owner lets go first.
Phone::Services fakeServices(const std::shared_ptr<FakeBuilder>& fake)
{
    return Phone::Services{
        .builder =
            [fake] {
                return Phone::Builder{
                    .build =
                        [fake](const Phone::BuildCall& call, const Phone::OnText& onPartial,
                               const Phone::OnText& onThought, std::stop_token stop) {
                            std::size_t index = 0;
                            {
                                // The index is the size before the push, so the first call gets 0.
                                // The lock is released before the answer runs: an answer held at a
                                // gate would otherwise block count() and call() on the test's
                                // thread, and with them the code that opens the gate.
                                const std::lock_guard guard(fake->lock);
                                index = fake->calls.size();
                                fake->calls.push_back(call);
                            }
                            return fake->answer(index, onPartial, onThought, stop);
                        },
                    .sample = fake->sample,
                };
            },
        .produceTool =
            [fake](TarvikTool tool, const std::string& brief, const std::optional<TarvikAgentRequest>&,
                   std::stop_token stop) {
                {
                    const std::lock_guard guard(fake->lock);
                    fake->tools.push_back(tool);
                    // A tool run is recorded as a build call holding just the brief, so count()
                    // and call() serve both paths.
                    Phone::BuildCall made;
                    made.brief = brief;
                    fake->calls.push_back(made);
                }
                // The answer serves here for its waiting or throwing, and its result is dropped.
                // It gets index 0 and empty callbacks, so an answer meant for a tool must not call
                // onPartial or onThought.
                fake->answer(0, {}, {}, stop);
                return TarvikAppBuilderAgent::ToolProduceResult{"", "Habit guide", "# Habit guide", "md"};
            },
    };
}

// Waits on the worker until the test lets it go, or ends as a stopped build does.
struct Gate {
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    void open() { promise.set_value(); }
    void wait(std::stop_token stop) const
    {
        // Wakes every 20 ms to look at the stop token, which cannot wake a future by itself. If
        // neither open() nor a stop comes, the worker stays here for good. An open gate wins over
        // a stop, as readiness is tested first.
        while (opened.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (stop.stop_requested())
                throw TarvikBuildCancelled();
    }
};

// A project of the run for the length of a test.
struct RunProject {
    TarvikProject project;
    explicit RunProject(std::string summary)
        : project(tarvik::Uuid::random(), "Habits", TarvikProjectKind::app, std::move(summary), std::nullopt, {}, "now",
                  false)
    {
        TarvikGalleryProjects::shared().projects.mutate([this](auto& all) { all.push_back(project); });
    }
    ~RunProject()
    {
        // Matches on the id because the listed entry may have changed since, for instance by
        // gaining files. This also runs when a failed ASSERT leaves the test early, which keeps
        // the project from showing up in later tests.
        TarvikGalleryProjects::shared().projects.mutate(
            [this](auto& all) { std::erase_if(all, [this](const auto& each) { return each.id() == project.id(); }); });
    }
    // Changes land in the listed entry, not in the project member, so tests that look for added
    // files read it through here. If the entry is gone, the copy from the start is returned.
    TarvikProject current() const
    {
        for (const auto& each : TarvikGalleryProjects::shared().projects.peek())
            if (each.id() == project.id())
                return each;
        return project;
    }
};

template <typename Kind>
std::vector<const Kind*> allOf(const TarvikDialogBlocks& blocks)
{
    // The pointers lead into the block list passed in and own nothing, so they hold good as long
    // as that list lives.
    std::vector<const Kind*> found;
    for (const Block& block : *blocks)
        if (const auto* kind = block.as<Kind>())
            found.push_back(kind);
    return found;
}

std::vector<std::size_t> kindsOf(const TarvikDialogBlocks& blocks)
{
    std::vector<std::size_t> kinds;
    for (const Block& block : *blocks)
        kinds.push_back(block.value.index());
    return kinds;
}

template <typename Kind>
std::size_t kindIndex()
{
    // Puts an empty Kind in the variant and asks which alternative it became, so expectations
    // follow a reordering of the variant by themselves. Kind must be default-constructible.
    return Block::Case(Kind{}).index();
}

class PhoneConversationTest : public MacModelTest {
protected:
    void SetUp() override
    {
        MacModelTest::SetUp();
        model = makeModel();
        owner = std::make_shared<Phone>(*model, fakeServices(fake));
    }
    // Drains the main queue until `done` holds, or about half a minute has passed.
    bool until(const std::function<bool()>& done)
    {
        // The condition is tried before each wait, so one that already holds costs no time; 300
        // rounds of 100 ms make the half minute. It is asked once more for the result, so it must
        // bear being repeated.
        for (int round = 0; round < 300 && !done(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        return done();
    }
    // The argument is the total since the test began, not the number since the last send. Without
    // it, the state before the worker has taken up a send could pass for a settled one. A last
    // block at variant index 0 also keeps it waiting. The total is a lower bound, so tests that
    // need the exact number compare count() as well.
    bool settledAfter(std::size_t calls)
    {
        return until([&] {
            return fake->count() >= calls && !owner->buildStatus() && !owner->blocks()->empty() &&
                   last().value.index() != 0;
        });
    }
    Block last() { return owner->blocks()->back(); }

    std::shared_ptr<FakeBuilder> fake = std::make_shared<FakeBuilder>();
    std::unique_ptr<TarvikMacModel> model;
    // Declared after model, so it is destroyed before the model it was built on.
    std::shared_ptr<Phone> owner;
};

TEST_F(PhoneConversationTest, AProjectBuildStreamsItsBlocksThenSettlesThemUnderTheSameIdsAndRevisesNext)
{
    const RunProject run("Keep it calm: one screen a day.");
    owner->openProject(run.project.id());
    // Two gates split the first build into three states to look at: the first partial, a grown
    // thought and the finished result.
    Gate gate;
    Gate grown;
    fake->answer = [&gate, &grown](std::size_t call, const Phone::OnText& onPartial, const Phone::OnText& onThought,
                                   std::stop_token stop) {
        TarvikAgentBuildResult result;
        if (call == 0) {
            onThought("Sketching a calm habit list");
            // The reply stops inside the document, unclosed, as a streaming reply is. The plan,
            // the made lines and the app's name have to be read out of it as it stands.
            onPartial(R"({"plan":["Sketch screens","Wire habits"],"narration":[{"made":"Created screen [[Home]]"},)"
                      R"({"made":"Created screen [[Add]]"}],"document":{"name":"Habits",)");
            grown.wait(stop);
            onThought("Sketching a calm habit list, then wiring it");
            gate.wait(stop);
            result.document = TarvikAppExample::habitTracker();
        } else {
            result.document = TarvikAppExample::habitTrackerWithTheUsualBugs();
        }
        result.thought = "A calm list of today's habits.";
        result.plan = {"Sketch screens", "Wire habits"};
        result.narration = {{std::nullopt, "Created screen [[Home]]"}, {std::nullopt, "Created screen [[Add]]"}};
        return result;
    };

    owner->send("a habit tracker", {});
    ASSERT_TRUE(until([&] { return allOf<Block::AgentMade>(owner->blocks()).size() == 2; }));
    const auto streaming = owner->blocks();
    EXPECT_EQ(kindsOf(streaming),
              (std::vector<std::size_t>{kindIndex<Block::UserText>(), kindIndex<Block::AgentThought>(),
                                        kindIndex<Block::AgentPlan>(), kindIndex<Block::AgentMade>(),
                                        kindIndex<Block::AgentMade>()}));
    const auto* thinking = streaming->at(1).as<Block::AgentThought>();
    EXPECT_EQ(thinking->text, "Sketching a calm habit list");
    EXPECT_FALSE(thinking->seconds);
    ASSERT_TRUE(thinking->activity);
    for (const auto& step : streaming->at(2).as<Block::AgentPlan>()->steps)
        EXPECT_TRUE(std::holds_alternative<TarvikBuildStep::Pending>(step.state()));
    EXPECT_FALSE(streaming->at(3).as<Block::AgentMade>()->focused);
    EXPECT_TRUE(streaming->at(4).as<Block::AgentMade>()->focused) << "the last made item has the focus";
    EXPECT_EQ(owner->buildStatus(), "Habits") << "the app's name once the reply names it";

    // A growing thought keeps its feed entry and the plan its steps, so that their rows keep their
    // state (the thought's typewriter goes on from where it was rather than starting again).
    grown.open();
    ASSERT_TRUE(
        until([&] { return allOf<Block::AgentThought>(owner->blocks()).front()->text.ends_with("wiring it"); }));
    const auto growing = owner->blocks();
    const auto feedIDs = [](const Block& block) {
        std::vector<tarvik::Uuid> ids;
        for (const auto& step : block.as<Block::AgentThought>()->activity->steps)
            ids.push_back(step.id);
        return ids;
    };
    const auto stepIDs = [](const Block& block) {
        std::vector<tarvik::Uuid> ids;
        for (const auto& step : block.as<Block::AgentPlan>()->steps)
            ids.push_back(step.id());
        return ids;
    };
    EXPECT_EQ(feedIDs(growing->at(1)), feedIDs(streaming->at(1)));
    EXPECT_EQ(stepIDs(growing->at(2)), stepIDs(streaming->at(2)));

    gate.open();
    ASSERT_TRUE(settledAfter(1));
    const auto built = owner->blocks();
    // The settled list is the five streamed blocks plus three new ones: the stages, the preview
    // card and the actions.
    EXPECT_EQ(kindsOf(built),
              (std::vector<std::size_t>{kindIndex<Block::UserText>(), kindIndex<Block::AgentThought>(),
                                        kindIndex<Block::AgentPlan>(), kindIndex<Block::AgentMade>(),
                                        kindIndex<Block::AgentMade>(), kindIndex<Block::BuildSteps>(),
                                        kindIndex<Block::PreviewCard>(), kindIndex<Block::AgentOutputActions>()}));
    for (std::size_t index = 1; index < 5; ++index)
        EXPECT_EQ(built->at(index).id(), streaming->at(index).id()) << "block " << index << " keeps its row";
    EXPECT_TRUE(built->at(1).as<Block::AgentThought>()->seconds) << "the thought gets its seconds";
    // std::get throws if a step is not done, so this checks the state as well as the empty
    // duration.
    for (const auto& step : built->at(2).as<Block::AgentPlan>()->steps)
        EXPECT_EQ(std::get<TarvikBuildStep::Done>(step.state()).duration, "");
    EXPECT_EQ(stepIDs(built->at(2)), stepIDs(streaming->at(2))) << "a step turns done in its own row";
    EXPECT_FALSE(built->at(4).as<Block::AgentMade>()->focused);
    const auto& stages = built->at(5).as<Block::BuildSteps>()->steps;
    ASSERT_EQ(stages.size(), 3u);
    for (const auto& stage : stages)
        EXPECT_TRUE(std::holds_alternative<TarvikBuildStep::Done>(stage.state())) << stage.title();
    const auto* card = built->at(6).as<Block::PreviewCard>();
    EXPECT_EQ(card->label, tarvik::localizedName(TarvikPreviewTarget::device(TarvikPlatform::ios)));
    EXPECT_TRUE(card->showsActions);
    const auto store = owner->store();
    ASSERT_TRUE(store);

    const Phone::BuildCall first = fake->call(0);
    EXPECT_NE(first.brief.find("a habit tracker"), std::string::npos);
    EXPECT_NE(first.brief.find("Keep it calm: one screen a day."), std::string::npos) << "the project's instructions";
    EXPECT_FALSE(first.revising);
    EXPECT_EQ(first.mode, TarvikMode::build);

    owner->send("make it busier", {});
    ASSERT_TRUE(settledAfter(2));
    EXPECT_EQ(fake->call(1).revising, TarvikAppExample::habitTracker()) << "the conversation's document is revised";
    EXPECT_EQ(owner->store(), store) << "the same store takes the new document";
    const auto checks = allOf<Block::BuildSteps>(owner->blocks());
    ASSERT_EQ(checks.size(), 2u);
    // Runs the document check here too, so the reason shown is compared with the first broken
    // problem it finds rather than with a fixed text. The second of the three stages carries that
    // failure.
    const auto problems = TarvikDocumentCheck::run(TarvikAppExample::habitTrackerWithTheUsualBugs());
    const auto broken = std::find_if(problems.begin(), problems.end(), [](const auto& problem) {
        return problem.severity == TarvikDocumentProblem::Severity::broken;
    });
    ASSERT_NE(broken, problems.end());
    EXPECT_EQ(std::get<TarvikBuildStep::Failed>(checks[1]->steps[1].state()).reason, broken->detail);
    // A document that fails its check still gets its preview card, which makes one for each of the
    // two builds.
    EXPECT_EQ(allOf<Block::PreviewCard>(owner->blocks()).size(), 2u);
}

TEST_F(PhoneConversationTest, EachBuiltDocumentIsKeptAsAVersionAndRunningOneRevisesFromIt)
{
    const RunProject run("");
    owner->openProject(run.project.id());
    fake->answer = [](std::size_t call, const Phone::OnText&, const Phone::OnText&, std::stop_token) {
        TarvikAgentBuildResult result;
        // Calls 0 and 2 give the plain tracker and call 1 the one with problems. As the two
        // differ, the document a later call revises tells which version it started from.
        result.document = call == 1 ? TarvikAppExample::habitTrackerWithTheUsualBugs()
                                    : TarvikAppExample::habitTracker();
        return result;
    };
    EXPECT_TRUE(owner->versions().empty());
    // The command and the tag belong to what is sent, yet the version messages below hold neither:
    // the second send is kept as "add a streak bar".
    owner->send("/plan a habit tracker", {});
    ASSERT_TRUE(settledAfter(1));
    owner->send("add #ui a streak bar", {});
    ASSERT_TRUE(settledAfter(2));
    auto versions = owner->versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].name, "1.0 (1)");
    EXPECT_EQ(versions[0].message, "a habit tracker");
    EXPECT_EQ(versions[1].name, "1.0 (2)");
    EXPECT_EQ(versions[1].message, "add a streak bar");
    EXPECT_EQ(versions[1].parentID, versions[0].id);
    EXPECT_TRUE(versions[1].isCurrent);
    EXPECT_EQ(versions[1].document, TarvikAppExample::habitTrackerWithTheUsualBugs());

    // Puts the first version's document in the running store and makes it current at once, with no
    // draining in between. No version is added for it, as the count after the next build is 3.
    owner->runVersion(versions[0]);
    EXPECT_EQ(owner->store()->document.peek(), TarvikAppExample::habitTracker());
    versions = owner->versions();
    EXPECT_TRUE(versions[0].isCurrent);
    EXPECT_FALSE(versions[1].isCurrent);

    // The next build revises the version run, and branches from it.
    owner->send("calmer colours", {});
    ASSERT_TRUE(settledAfter(3));
    // The newest version holds the other document, so equality here shows that the version run was
    // taken and not the last one built.
    EXPECT_EQ(fake->call(2).revising, TarvikAppExample::habitTracker());
    versions = owner->versions();
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[2].parentID, versions[0].id);
}

TEST_F(PhoneConversationTest, AnsweringEveryQuestionAndConfirmingTheWorkPlanEachBuildOnce)
{
    const RunProject run("");
    owner->openProject(run.project.id());
    // Left at plan to the end of the test, so the build mode of the confirmed call below has to
    // come from confirming.
    owner->mode = TarvikMode::plan;
    const TarvikAgentQuestion often{tarvik::Uuid::random(), "How often?", {"Daily", "Weekly"}};
    const TarvikAgentQuestion colour{tarvik::Uuid::random(), "Which colour?", {"Green", "Blue"}};
    fake->answer = [&](std::size_t call, const Phone::OnText&, const Phone::OnText&, std::stop_token) {
        TarvikAgentBuildResult result;
        if (call == 0) {
            result.questions = {often, colour};
            result.todos = {"Add reminders", "Show streaks"};
        } else {
            result.document = TarvikAppExample::habitTracker();
        }
        return result;
    };
    owner->send("a habit tracker", {});
    ASSERT_TRUE(settledAfter(1));
    EXPECT_EQ(fake->call(0).mode, TarvikMode::plan);
    const auto questions = allOf<Block::AgentQuestions>(owner->blocks());
    const auto plans = allOf<Block::AgentWorkPlan>(owner->blocks());
    ASSERT_EQ(questions.size(), 1u);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_TRUE(allOf<Block::PreviewCard>(owner->blocks()).empty());
    const tarvik::Uuid questionsID = questions[0]->id;
    const tarvik::Uuid planID = plans[0]->id;

    // The number is the total of calls expected after the act. One answer out of two builds
    // nothing (1), the last one builds (2), the plan builds (3), and a repeat leaves the total
    // where it was.
    const struct {
        const char* what;
        std::function<void()> act;
        std::size_t calls;
    } steps[] = {
        {"the first question", [&] { owner->answer(questionsID, often, 1); }, 1},
        {"the first question again", [&] { owner->answer(questionsID, often, 0); }, 1},
        {"the last question", [&] { owner->answer(questionsID, colour, 0); }, 2},
        {"the last question again", [&] { owner->answer(questionsID, colour, 1); }, 2},
        {"the work plan", [&] { owner->confirm(planID); }, 3},
        {"the work plan again", [&] { owner->confirm(planID); }, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(settledAfter(step.calls));
        // settledAfter accepts a higher count, so a surplus build is caught here.
        EXPECT_EQ(fake->count(), step.calls);
    }
    const auto answered = allOf<Block::AgentQuestions>(owner->blocks())[0]->answered;
    // The repeats asked for the other options, 0 and 1, so these values show that the first
    // answers stood.
    EXPECT_EQ(answered, (std::map<tarvik::Uuid, std::int64_t>{{often.id, 1}, {colour.id, 0}}));
    EXPECT_TRUE(allOf<Block::AgentWorkPlan>(owner->blocks())[0]->confirmed);
    const std::string answers = fake->call(1).brief;
    EXPECT_TRUE(answers.starts_with(fake->call(0).brief));
    // Option 1 of Daily and Weekly is Weekly, option 0 of Green and Blue is Green. The lines are
    // added after the whole of the first brief, in the order of the questions.
    EXPECT_TRUE(answers.ends_with("\nHow often? Weekly\nWhich colour? Green")) << answers;
    EXPECT_EQ(fake->call(1).mode, TarvikMode::plan);
    EXPECT_TRUE(fake->call(2).brief.ends_with("Add reminders\nShow streaks"));
    EXPECT_EQ(fake->call(2).mode, TarvikMode::build) << "confirming builds in build mode";
}

TEST_F(PhoneConversationTest, PicturesAndProjectFilesAreBoundedBeforeAnyCall)
{
    tarvik::testing::TempFolder folder;
    const RunProject run("");
    owner->openProject(run.project.id());
    fake->answer = [](std::size_t, const Phone::OnText&, const Phone::OnText&, std::stop_token) {
        return TarvikAgentBuildResult{};
    };
    const auto picture = [](std::size_t kib) {
        return TarvikComposerAttachment{tarvik::Uuid::random(), "p.jpg", "photo", std::string(kib * 1024, 'x')};
    };
    // The bound is on the sum: 400 + 301 = 701 KiB is refused, though each picture alone would be
    // under it, and 400 + 300 = 700 KiB goes through. An attachment without bytes does not stop
    // the build and adds no photo.
    const struct {
        const char* what;
        std::vector<TarvikComposerAttachment> sent;
        bool called;
        std::size_t photos;
    } cases[] = {
        {"two pictures past the bound together", {picture(400), picture(301)}, false, 0},
        {"two pictures at the bound", {picture(400), picture(300)}, true, 2},
        {"a document with no bytes", {{tarvik::Uuid::random(), "a.txt", "doc", std::nullopt}}, true, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const std::size_t before = fake->count();
        owner->send("a gallery", each.sent);
        // settledAfter cannot serve here, because a refused send makes no call to count.
        ASSERT_TRUE(until([&] { return !owner->buildStatus() && last().value.index() != 0; }));
        // Gives a call that should not have been made time to show before the count is read.
        queue.waitAndDrain(std::chrono::milliseconds(50));
        EXPECT_EQ(fake->count(), before + (each.called ? 1 : 0));
        if (each.called)
            EXPECT_EQ(fake->call(before).photos.size(), each.photos);
        else
            EXPECT_NE(last().as<Block::Error>()->text.find("KiB a build can send"), std::string::npos);
    }

    const std::string token = "ghp_" + std::string("aB3dE5gH7jK9mN1pQ3sT5vX7zA9cE1gI3kM5");
    const auto large = folder / "large.bin";
    tarvik::writeAtomically(large, std::string(Phone::projectFileBytes + 1, 'a'));
    const auto notes = folder / "notes.txt";
    // The token stands first, well inside the part that is sent, so its absence below comes from
    // redaction and not from the cut. The 70 KiB of filler push TAIL past the 64 KiB that are
    // taken.
    tarvik::writeAtomically(notes, "token " + token + "\n" + std::string(70 * 1024, 'n') + "TAIL");
    owner->addProjectFile(large);
    // The notice tells that the refusal is through; looking at the files sooner would find them
    // empty in either case.
    ASSERT_TRUE(until([&] { return owner->notice.peek().has_value(); }));
    EXPECT_TRUE(run.current().files.empty()) << "a file past 8 MiB joins nothing";
    owner->addProjectFile(notes);
    ASSERT_TRUE(until([&] { return !run.current().files.empty(); }));
    EXPECT_EQ(run.current().files[0].name, "notes.txt");
    EXPECT_EQ(run.current().files[0].icon, "doc.text");

    // Two of the three sends above made a call, so this one is the third, at index 2.
    const std::size_t before = fake->count();
    owner->send("use my notes", {});
    ASSERT_TRUE(settledAfter(before + 1));
    const std::string brief = fake->call(before).brief;
    EXPECT_NE(brief.find("the project file notes.txt"), std::string::npos);
    EXPECT_EQ(brief.find(token), std::string::npos) << "the file's secrets are redacted";
    EXPECT_EQ(brief.find("TAIL"), std::string::npos) << "at most 64 KiB of the file";
    // Shows that the file's text did reach the brief, without which the two absences above would
    // prove nothing.
    EXPECT_NE(brief.find(std::string(1024, 'n')), std::string::npos);
}

TEST_F(PhoneConversationTest, TheSampleSaysSoAFailureShowsTheBuildersSentenceAndStopEndsTheBuild)
{
    // Left shut for the whole test, so the wait of the stopped build ends only through its stop
    // token, by throwing TarvikBuildCancelled.
    Gate never;
    const struct {
        const char* what;
        bool sample;
        std::function<TarvikAgentBuildResult(std::stop_token)> answer;
        bool stop;
        std::string note;
        std::string error;
    } cases[] = {
        {"the sample builder", true,
         [](std::stop_token) { return TarvikAgentBuildResult{.document = TarvikAppExample::habitTracker()}; }, false,
         TarvikL10n::s("phone.sample.note"), ""},
        {"a failing builder", false,
         [](std::stop_token) -> TarvikAgentBuildResult { throw TarvikAgentError::network("offline"); }, false, "",
         TarvikAgentError::network("offline").errorDescription()},
        {"a stopped build", false,
         [&never](std::stop_token stop) {
             never.wait(stop);
             return TarvikAgentBuildResult{};
         },
         true, "", TarvikL10n::s("composer.demo.stopped")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A project per case gives a fresh conversation, so block 1 is the first of this reply and
        // an earlier case's error cannot be taken for this one's.
        const RunProject run("");
        fake->sample = each.sample;
        fake->answer = [&each](std::size_t, const Phone::OnText&, const Phone::OnText&, std::stop_token stop) {
            return each.answer(stop);
        };
        owner->openProject(run.project.id());
        const std::size_t before = fake->count();
        owner->send("a habit tracker", {});
        if (each.stop) {
            // Stopping earlier could end the build before the worker has recorded its call, and
            // settledAfter below would then wait in vain.
            ASSERT_TRUE(until([&] { return fake->count() > before; }));
            owner->stop();
        }
        ASSERT_TRUE(settledAfter(before + 1));
        // Lets late blocks come in, so that a preview card arriving after the error would be
        // caught.
        queue.waitAndDrain(std::chrono::milliseconds(200));
        const auto blocks = owner->blocks();
        if (!each.note.empty()) {
            ASSERT_GE(blocks->size(), 2u);
            ASSERT_TRUE(blocks->at(1).as<Block::AgentNote>()) << "the reply begins with the note";
            EXPECT_EQ(blocks->at(1).as<Block::AgentNote>()->text, each.note);
        }
        if (!each.error.empty()) {
            ASSERT_TRUE(last().as<Block::Error>());
            EXPECT_EQ(last().as<Block::Error>()->text, each.error);
            EXPECT_TRUE(allOf<Block::PreviewCard>(blocks).empty());
        }
    }
}

TEST_F(PhoneConversationTest, ANewConversationWithAToolMakesItsDeliverableInTheArtifactCard)
{
    ASSERT_TRUE(tarvik::gallerySwitch("-demoPhone=docs"));
    EXPECT_NE(tarvik::launchUsage().find("-demoPhone=VALUE"), std::string::npos);
    Gate gate;
    // Holds the tool run at the gate so that its unfinished row can be seen. The result returned
    // here is dropped; the deliverable is the fixed one from fakeServices.
    fake->answer = [&gate](std::size_t, const Phone::OnText&, const Phone::OnText&, std::stop_token stop) {
        gate.wait(stop);
        return TarvikAgentBuildResult{};
    };
    owner->openFresh(TarvikTool::docs);
    EXPECT_FALSE(owner->chatTool()) << "the tool is the conversation's from its first send on";
    owner->send("a guide to habits", {});
    ASSERT_TRUE(until([&] { return fake->count() == 1; }));
    // Kept to the end of the test because row leads into this list, and its id is compared after
    // the conversation has moved on.
    const auto running = owner->blocks();
    ASSERT_EQ(running->size(), 2u);
    const auto* row = running->at(1).as<Block::ToolRunning>();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->done);
    EXPECT_EQ(owner->chatTool(), TarvikTool::docs);
    gate.open();
    ASSERT_TRUE(until([&] { return owner->blocks()->size() == 3; }));
    const auto made = owner->blocks();
    const auto* done = made->at(1).as<Block::ToolRunning>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->id, row->id);
    EXPECT_TRUE(done->done);
    EXPECT_EQ(done->summary, "Habit guide");
    const auto* artifact = made->at(2).as<Block::ToolArtifact>();
    ASSERT_TRUE(artifact);
    EXPECT_EQ(artifact->artifact.title, "Habit guide");
    // The card and the artifact in it have separate ids, so one cannot stand in for the other in a
    // lookup.
    EXPECT_NE(artifact->id, artifact->artifact.id);
    EXPECT_EQ(fake->tools, std::vector<TarvikTool>{TarvikTool::docs});
    EXPECT_NE(fake->call(0).brief.find("a guide to habits"), std::string::npos);
}

TEST(PhoneChatBlocks, SplitsAgentTurnsIntoProseAndCodeUnderIdsKeptAcrossReadings)
{
    TarvikLinkTurn asked;
    asked.id = tarvik::Uuid::random();
    asked.author = TarvikLinkTurn::Author::person;
    asked.text = "show me";
    TarvikLinkTurn replied;
    replied.id = tarvik::Uuid::random();
    replied.author = TarvikLinkTurn::Author::tarvik;
    replied.text = "Here it is:\n\n```swift\nlet x = 1\n```\n\n- one\n- two";
    TarvikLinkTurn onlyCode = replied;
    onlyCode.id = tarvik::Uuid::random();
    onlyCode.text = "```\nplain\n```";

    // One block for the person's turn, three for the reply (prose, code, prose) and one for the
    // bare fence make 5. The fence lines, the language tag and the blank lines around the parts
    // are dropped.
    const auto blocks = Phone::chatBlocks({asked, replied, onlyCode});
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].id(), asked.id);
    EXPECT_EQ(blocks[0].as<Block::UserText>()->text, "show me");
    EXPECT_EQ(blocks[1].id(), replied.id) << "the turn's id for its first block";
    EXPECT_EQ(blocks[1].as<Block::AgentText>()->text, "Here it is:");
    EXPECT_EQ(blocks[2].as<Block::Code>()->text, "let x = 1");
    EXPECT_EQ(blocks[3].as<Block::AgentText>()->text, "- one\n- two");
    EXPECT_EQ(blocks[4].id(), onlyCode.id);
    EXPECT_EQ(blocks[4].as<Block::Code>()->text, "plain");
    std::set<tarvik::Uuid> ids;
    for (const auto& block : blocks)
        ids.insert(block.id());
    EXPECT_EQ(ids.size(), blocks.size());
    // The second and third blocks of a reply cannot reuse the turn's id. Random ids would pass the
    // uniqueness check above but differ here from one reading to the next.
    const auto again = Phone::chatBlocks({asked, replied, onlyCode});
    for (std::size_t index = 0; index < blocks.size(); ++index)
        EXPECT_EQ(again[index].id(), blocks[index].id()) << index;

    const tarvik::Uuid live = tarvik::Uuid::random();
    // A failure gives an error, text gives prose, and neither gives a thought. The three share the
    // live id, so the block stays the same one while its kind changes.
    const struct {
        const char* what;
        std::string text;
        std::optional<std::string> failure;
        std::size_t kind;
    } cases[] = {
        {"waiting", "", std::nullopt, kindIndex<Block::AgentThought>()},
        {"streaming", "Hel", std::nullopt, kindIndex<Block::AgentText>()},
        {"failed", "", "The model is busy.", kindIndex<Block::Error>()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const auto block = Phone::liveBlock(each.text, each.failure, live);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->value.index(), each.kind);
        EXPECT_EQ(block->id(), live);
    }
    EXPECT_EQ(Phone::liveBlock("", std::nullopt, live)->as<Block::AgentThought>()->text, "");
}

TEST_F(PhoneConversationTest, TheWindowShowsAProjectsConversationAndItsSendReachesTheBuilder)
{
    using namespace tarvik::views;
    const RunProject run("");
    fake->answer = [](std::size_t, const Phone::OnText&, const Phone::OnText&, std::stop_token) {
        return TarvikAgentBuildResult{.document = TarvikAppExample::habitTracker()};
    };
    owner->openProject(run.project.id());
    // The window gets the fixture's own owner, so what is typed there can be checked through owner
    // and fake.
    TestHost host(TarvikPhoneDemo::make(*model, {}, owner), {390, 844});
    host.frame();
    host.find(kind("TextField")).tap();
    host.type("a habit tracker");
    host.frame();
    host.find(label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::send))).tap();
    host.frame();
    ASSERT_TRUE(settledAfter(1));
    host.frame();
    EXPECT_TRUE(host.contains(text("a habit tracker")));
    EXPECT_EQ(fake->call(0).brief.substr(0, 15), "a habit tracker");
    EXPECT_TRUE(allOf<Block::PreviewCard>(owner->blocks()).size() == 1);
}

TEST_F(PhoneConversationTest, AProjectMadeWithTheSidebarsNewProjectRowOpensItsConversation)
{
    using namespace tarvik::views;
    // A project already listed, so that the sidebar shows its projects rather than its empty state.
    const RunProject listed("");
    // The shared list may already hold other projects, so the new one is found as the id that was
    // not there before.
    std::set<tarvik::Uuid> before;
    for (const auto& each : TarvikGalleryProjects::shared().projects.peek())
        before.insert(each.id());
    TestHost host(TarvikPhoneDemo::make(*model, {}, owner), {390, 844});
    host.frame();
    host.find(label(TarvikL10n::s("bar.menu.label"))).tap();
    host.advance(1);
    host.find(text(TarvikL10n::s("sidebar.projects.new"))).tap();
    host.advance(1);
    // The newline submits the field and does not become part of the name.
    host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("Orbit\n");
    host.advance(1);

    std::optional<TarvikProject> made;
    for (const auto& each : TarvikGalleryProjects::shared().projects.peek())
        if (!before.contains(each.id()))
            made = each;
    ASSERT_TRUE(made);
    // No RunProject stands for this project, so it is taken out by hand, ahead of the
    // expectations. The copy in made stays usable.
    TarvikGalleryProjects::shared().projects.mutate(
        [&](auto& all) { std::erase_if(all, [&](const auto& each) { return each.id() == made->id(); }); });
    EXPECT_EQ(made->name, "Orbit");
    EXPECT_EQ(owner->shown.get(), Phone::Shown::project);
    EXPECT_EQ(owner->project.get(), made->id());
}

} // namespace phone_conversation_tests
