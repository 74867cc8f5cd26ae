/*
 * Checks the build step list: its spoken sentence, its folding behind a summary, the look of the
 * step states and the animation of a row whose state changes. A small stage holds the list's
 * inputs and a host whose page rebuilds the list from them. Tests change an input on the stage,
 * let the host advance, and then look at what is shown. Steps themselves are not tracked, so a new
 * list reaches the page only through the stage's setter, which also raises a revision number.
 */
#include "RowTesting.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/Dialog/BuildStepList.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tarvik::testing {

namespace {

using namespace views;
using namespace dialogrows;
using StepState = TarvikBuildStep::State;

TarvikBuildStep listStep(std::string title, StepState state)
{
    return TarvikBuildStep(tarvik::Uuid::random(), std::move(title), std::move(state));
}

// A step list whose inputs the test changes while it is on screen.
struct StepListStage {
    // Steps are not comparable: a new list is announced by a new revision.
    std::vector<TarvikBuildStep> shownSteps;
    Tracked<int> revision{0};
    Tracked<bool> collapsed;
    std::optional<std::string> summary;
    // Declared last, so it is destroyed first, while the fields its page reads still exist.
    std::unique_ptr<TestHost> host;

    // The page created here keeps a pointer to this stage, so the stage must stay at the address
    // where it was constructed for as long as the host lives.
    StepListStage(std::vector<TarvikBuildStep> start, bool startCollapsed, std::optional<std::string> summaryText,
                  bool reduceMotion = false)
        : shownSteps(std::move(start)), collapsed(startCollapsed), summary(std::move(summaryText))
    {
        struct Page {
            StepListStage* stage;
            View body() const
            {
                // The value is thrown away on purpose: reading it inside body is what ties the
                // page to the revision. Without this read, a new step list would not cause a
                // redraw.
                static_cast<void>(stage->revision.get());
                return VStack(
                    {View(TarvikBuildStepList(stage->shownSteps, stage->collapsed.get(), stage->summary)), Spacer()});
            }
        };
        host = std::make_unique<TestHost>(View(Page{this}), Size{390, 600}, motionSetting(reduceMotion));
    }
    void setSteps(std::vector<TarvikBuildStep> steps)
    {
        // The steps are stored before the revision changes, so a redraw set off by the revision
        // already finds the new list.
        shownSteps = std::move(steps);
        revision.set(revision.get() + 1);
    }
    bool showsSteps()
    {
        // The open list is recognised by its spoken sentence, computed from a second, uncollapsed
        // list over the same steps. It needs at least one step to tell open from folded, since no
        // steps give an empty sentence.
        return host->contains(label(TarvikBuildStepList(shownSteps, false, std::nullopt).stepsAccessibilityLabel()));
    }
};

std::vector<TarvikBuildStep> releaseSteps()
{
    return {listStep("Compile", TarvikBuildStep::Done{"4 s"}),
            listStep("Sign", TarvikBuildStep::Failed{"No certificate"}), listStep("Upload", TarvikBuildStep::Running{}),
            listStep("Publish", TarvikBuildStep::Pending{})};
}

} // namespace

TEST(TarvikBuildStepList, ReadsEveryStepWithItsStateInOneSentence)
{
    // Rows pair steps with their exact sentence. An empty detail still leaves its separator, so
    // Done{""} ends in "done, ", and no steps give an empty string.
    const struct {
        std::vector<TarvikBuildStep> steps;
        std::string label;
    } cases[] = {
        {releaseSteps(), "Compile, done, 4 s. Sign, failed, No certificate. Upload, running. Publish, pending"},
        {{}, ""},
        {{listStep("Check", TarvikBuildStep::Done{""})}, "Check, done, "},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(TarvikBuildStepList(entry.steps, false, std::nullopt).stepsAccessibilityLabel(), entry.label);
        // A summary is passed although the list starts open, to show that it appears only in the
        // folded form.
        StepListStage stage(entry.steps, false, "never shown");
        EXPECT_FALSE(stage.host->contains(text("never shown")));
        if (!entry.steps.empty()) {
            const auto elements = stage.host->accessibilityElements();
            ASSERT_EQ(elements.size(), 1u) << "the column is one element";
            EXPECT_EQ(elements.front().accessibility().label, entry.label);
        }
    }
}

TEST(TarvikBuildStepList, ACollapsedListIsItsSummaryUntilTappedAndThenStaysOpen)
{
    // A missing summary is shown as an empty text, which still has to be there because it is what
    // the test taps to open the list.
    const struct {
        std::optional<std::string> summary;
        std::string shown;
    } cases[] = {{"Built in 12 s", "Built in 12 s"}, {std::nullopt, ""}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.shown);
        StepListStage stage(releaseSteps(), true, entry.summary);
        auto& host = *stage.host;
        EXPECT_FALSE(stage.showsSteps());
        EXPECT_TRUE(host.contains(text(entry.shown)));
        // The summary is the success mark whatever the steps say, one row with the chevron.
        EXPECT_EQ(host.findAll(kind("Symbol")).size(), 1u);
        host.find(text(entry.shown)).tap();
        host.advance(1);
        EXPECT_TRUE(stage.showsSteps());
        // Taps on rows of the open list must not fold it again, whatever the state of the step:
        // one is running, the other done.
        host.find(text("Upload")).tap();
        host.find(text("Compile")).tap();
        host.advance(1);
        EXPECT_TRUE(stage.showsSteps());
        // The input started as true, so it has to pass through false for the second set to be a
        // change at all.
        stage.collapsed.set(false);
        stage.collapsed.set(true);
        host.advance(1);
        EXPECT_TRUE(stage.showsSteps()) << "a later collapsed input does not fold it again";
    }

    // The two lists below start from opposite inputs and both end open: setting collapsed to true
    // later does not fold an open list, while setting it to false unfolds a folded one.
    StepListStage open(releaseSteps(), false, "Built");
    open.collapsed.set(true);
    open.host->advance(1);
    EXPECT_TRUE(open.showsSteps());
    StepListStage folded(releaseSteps(), true, "Built");
    folded.collapsed.set(false);
    folded.host->advance(1);
    EXPECT_TRUE(folded.showsSteps());
}

TEST(TarvikBuildStepList, EachStateHasItsMarkTrailingTextAndRing)
{
    StepListStage stage({listStep("Compile", TarvikBuildStep::Done{""}),
                         listStep("Sign", TarvikBuildStep::Failed{"No certificate"}),
                         listStep("Upload", TarvikBuildStep::Running{}), listStep("Test", TarvikBuildStep::Running{}),
                         listStep("Publish", TarvikBuildStep::Pending{})},
                        false, std::nullopt);
    auto& host = *stage.host;
    const auto titleX = [&](const std::string& title) { return host.find(text(title)).frame().x; };
    // The title of a finished row is the reference for the other offsets, so the test does not
    // depend on the list's own padding.
    const double plain = titleX("Compile");
    // Running rows are padded 8 points inside their ring; the pending mark is 3 points narrower.
    const struct {
        std::string title;
        double offset;
    } rows[] = {{"Sign", 0}, {"Upload", 8}, {"Test", 8}, {"Publish", -3}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(titleX(row.title) - plain, row.offset) << row.title;
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("dialog.step.now"))).size(), 2u);
    const Element reason = host.find(text("No certificate"));
    EXPECT_GT(reason.frame().y, host.find(text("Sign")).frame().y) << "the reason sits under the title";
    // The list is 390 points wide, so text at the trailing edge would end far beyond 200.
    EXPECT_LT(reason.frame().maxX(), 200) << "no trailing text beside a failed step";
}

TEST(TarvikBuildStepList, ARingLeavesWithTheSnapEvenUnderReducedMotion)
{
    for (const bool reduceMotion : {false, true}) {
        auto steps = releaseSteps();
        StepListStage stage(steps, false, std::nullopt, reduceMotion);
        auto& host = *stage.host;
        const double before = host.find(text("Upload")).frame().x;
        // Index 2 is the running "Upload" step. Its identity is kept so that the list sees the
        // same step in a new state, not one row leaving and another arriving.
        steps[2] = TarvikBuildStep(steps[2].id(), "Upload", TarvikBuildStep::Done{"2 s"});
        stage.setSteps(steps);
        // A single frame starts the move without finishing it, so the animation can be examined
        // while it is still active.
        host.frame();
        const auto* moving = channelAround(host.find(text("Upload")), "x");
        ASSERT_NE(moving, nullptr);
        EXPECT_TRUE(moving->active);
        EXPECT_EQ(moving->animation, TarvikMotion::snap);
        host.advance(1);
        // The running row's title sat 8 points further in because of its ring; once the ring is
        // gone it rests 8 points to the left.
        EXPECT_DOUBLE_EQ(host.find(text("Upload")).frame().x, before - 8);
    }
}

} // namespace tarvik::testing
