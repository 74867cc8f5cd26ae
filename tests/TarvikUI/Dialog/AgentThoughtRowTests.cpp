/*
 * Exercises a conversation row that shows an agent's thinking, and later the time it took or a
 * feed of its steps. ThoughtRowStage hosts the row with inputs the test can change, and records
 * the references the row hands to its owner. Tests set inputs or tap, advance the host's clock,
 * then read texts, animation targets or rendered pixels. Missing seconds mean that thinking is
 * still going on; their arrival stops the pulse and may fold the row.
 */
#include "RowTesting.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikUI/Dialog/AgentThoughtRow.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvik::testing {

namespace {

using namespace views;
using namespace dialogrows;
using ThoughtSeconds = std::optional<std::int64_t>;

// A thought row whose inputs the test changes while it is on screen, with every reference it opens.
struct ThoughtRowStage {
    // Both inputs are tracked, so setting one updates the row already on screen and leaves its own
    // fold state alone. The text is plain and stays as constructed.
    Tracked<ThoughtSeconds> seconds;
    Tracked<std::optional<TarvikAgentActivity>> activity;
    std::string text;
    std::vector<std::optional<TarvikDocumentRef>> opened;
    // Declared last so that it is destroyed first, while the values its page reads through the
    // stage pointer still exist.
    std::unique_ptr<TestHost> host;

    ThoughtRowStage(ThoughtSeconds startSeconds, std::optional<TarvikAgentActivity> startActivity, std::string text,
                    bool reduceMotion = false)
        : seconds(startSeconds), activity(std::move(startActivity)), text(std::move(text))
    {
        struct Page {
            ThoughtRowStage* stage;
            View body() const
            {
                auto* opened = &stage->opened;
                return VStack({View(TarvikAgentThoughtRow(
                                   stage->text, stage->seconds.get(), stage->activity.get(),
                                   [opened](const std::optional<TarvikDocumentRef>& ref) { opened->push_back(ref); })),
                               Spacer()});
            }
        };
        // The page keeps this pointer, so a stage must stay at the address where it was
        // constructed.
        host = std::make_unique<TestHost>(View(Page{this}), Size{390, 900}, motionSetting(reduceMotion));
    }

    std::string title() const
    {
        return seconds.get() ? TarvikL10n::s("agent.thought.title.timed", {static_cast<long long>(*seconds.get())})
                             : TarvikL10n::s("agent.thought.title");
    }
    // Looked up afresh on each call, because the label changes when the seconds or the activity
    // change.
    Element header() { return host->find(label(activity.get() ? activity.get()->summary : title())); }
    const detail::AnimatedChannel* chevronTurn() { return channelInside(*header().node(), "rotation"); }
    // Reads the target of the chevron's turn, not its current angle, so the answer is right while
    // the turn is still running. No rotation channel counts as open, and so does a target of 0.
    bool expanded() { return chevronTurn() == nullptr || chevronTurn()->to == 0; }
};

TarvikAgentActivityStep thoughtStep(TarvikAgentActivityVerb verb, std::optional<TarvikDocumentRef> target,
                                    std::string detail, std::int64_t added, std::int64_t removed, int lineCount)
{
    TarvikAgentActivityStep step;
    step.verb = verb;
    step.target = std::move(target);
    step.detail = std::move(detail);
    step.added = added;
    step.removed = removed;
    for (int i = 0; i < lineCount; ++i)
        step.lines.push_back(TarvikDiffLine{.number = i + 1, .text = "line " + std::to_string(i + 1)});
    return step;
}

const char* const thoughtLongRead =
    "Read the whole brief, the three screens it names and the collection of habits they share between them";

// Two changes with diffs (one named by its part, one only by its detail), a check and a creation
// without diffs, a read and an empty thought.
TarvikAgentActivity thoughtFeed()
{
    using Verb = TarvikAgentActivityVerb;
    TarvikAgentActivity activity;
    activity.summary = "Edited 2 parts";
    // The added and removed counts are independent of the number of lines: this step claims 1234
    // added with three lines. The -2 in the next step is there to show that negative counts stay
    // hidden.
    activity.steps = {thoughtStep(Verb::edit, TarvikDocumentRef::screen("Home"), "home", 1234, 7, 3),
                      thoughtStep(Verb::edit, std::nullopt, "styles", 0, -2, 2),
                      thoughtStep(Verb::check, std::nullopt, "every link", 0, 0, 0),
                      thoughtStep(Verb::create, TarvikDocumentRef::collection("Habits"), "habits", 4, 0, 0),
                      thoughtStep(Verb::read, std::nullopt, thoughtLongRead, 0, 0, 0),
                      thoughtStep(Verb::thought, std::nullopt, "", 0, 0, 0)};
    return activity;
}

std::string snippetLabel(const std::string& fileLabel, std::int64_t added)
{
    // This label is present while the step's diff is open, so the tests use it to tell whether a
    // diff is shown.
    return TarvikL10n::s("agent.activity.diff.a11y", {fileLabel, static_cast<long long>(added)});
}

std::string changeLabelOf(const std::string& verbKey, const std::string& shown)
{
    return TarvikL10n::s(verbKey) + " " + shown;
}

} // namespace

TEST(TarvikAgentThoughtRow, PulsesOnlyWhileThinkingWithMotionAndStopsAtFullOpacity)
{
    const struct {
        ThoughtSeconds seconds;
        bool reduceMotion;
        bool pulses;
    } cases[] = {{std::nullopt, false, true}, {std::nullopt, true, false}, {4, false, false}, {4, true, false}};
    // A pulse needs both missing seconds and normal motion; the other three combinations must hold
    // still at full opacity.
    for (const auto& entry : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "seconds " << entry.seconds.value_or(-1) << " reduce " << entry.reduceMotion);
        ThoughtRowStage stage(entry.seconds, std::nullopt, "", entry.reduceMotion);
        const Element title = stage.host->find(text(stage.title()));
        const auto* pulse = channelAround(title, "opacity");
        // The opacity channel must exist even for a row that does not pulse; there it rests at
        // 1.0.
        ASSERT_NE(pulse, nullptr);
        EXPECT_EQ(pulse->to, entry.pulses ? TarvikAgentThoughtRow::pulseOpacity : 1.0);
        EXPECT_EQ(pulse->active && pulse->animation == TarvikWorkPulse::breath(), entry.pulses);
        stage.host->advance(0.45);
        EXPECT_EQ(stage.host->isAnimating(), entry.pulses);
        if (entry.pulses) {
            // Halfway down after one of the 0.9 s halves, and back up at the end of the next.
            EXPECT_NEAR(shownOpacity(title), TarvikAgentThoughtRow::pulseOpacity + 0.55 / 2, 0.02);
            // Together with the 0.45 s above this makes 0.9 s, the lowest point. The further 0.9 s
            // below ends the first full breath at 1.8 s.
            stage.host->advance(0.45);
            EXPECT_NEAR(shownOpacity(title), TarvikAgentThoughtRow::pulseOpacity, 0.01);
            stage.host->advance(0.9);
            EXPECT_NEAR(shownOpacity(title), 1.0, 0.01);
        } else {
            EXPECT_EQ(shownOpacity(title), 1.0);
        }
        // A finished row asks for no frames, however long it stays.
        stage.seconds.set(9);
        // Three seconds leave time for both the pulse and the folding to end, so anything still
        // animating would go on asking for frames.
        stage.host->advance(3);
        EXPECT_FALSE(stage.host->isAnimating());
        EXPECT_EQ(shownOpacity(stage.host->find(text(stage.title()))), 1.0);
    }
}

TEST(TarvikAgentThoughtRow, FoldsItselfWhenTheTimeArrivesUnlessThePersonChose)
{
    // With no taps the row folds itself. One tap closes it and two taps open it again, and in both
    // cases the person's last choice outlasts the arrival of the time.
    const struct {
        int headerTaps;
        bool reduceMotion;
        bool expandedAfter;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, false}, {2, false, true}, {2, true, true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(::testing::Message() << entry.headerTaps << " taps, reduce " << entry.reduceMotion);
        ThoughtRowStage stage(std::nullopt, std::nullopt, "Weighing two layouts", entry.reduceMotion);
        stage.host->advance(1);
        EXPECT_TRUE(stage.host->contains(text("Weighing two layouts")));
        for (int tap = 0; tap < entry.headerTaps; ++tap) {
            stage.header().tap();
            // A tap turns the chevron with snap, whereas the automatic fold further down uses
            // flow. Both pass through resolve, which takes the reduced motion setting into
            // account.
            EXPECT_EQ(stage.chevronTurn()->animation, TarvikMotion::resolve(TarvikMotion::snap, entry.reduceMotion));
            stage.host->advance(1);
        }
        stage.seconds.set(3);
        // A single frame applies the new seconds without letting the fold finish, so the checks
        // below see the target and the animation chosen for it.
        stage.host->frame();
        EXPECT_EQ(stage.host->find(label(TarvikL10n::s("agent.thought.title.timed", {3}))).exists(), true);
        EXPECT_EQ(stage.expanded(), entry.expandedAfter);
        if (entry.headerTaps == 0) {
            // Checked only without taps, since after a tap the arriving time starts no fold of its
            // own.
            EXPECT_EQ(stage.chevronTurn()->animation, TarvikMotion::resolve(TarvikMotion::flow, entry.reduceMotion));
        }
        // The body text leaves the tree once the fold has finished, so its absence is checked
        // after a full second.
        stage.host->advance(1);
        EXPECT_EQ(stage.host->contains(text("Weighing two layouts")), entry.expandedAfter);
    }
}

TEST(TarvikAgentThoughtRow, AFinishedRowStaysOpenUntilItsTimeChanges)
{
    // Starting with a time already set is no change, so nothing triggers the fold. Going from 5 to
    // 6 is one, and folds the row although it was never thinking on screen.
    ThoughtRowStage stage(5, std::nullopt, "Done thinking");
    stage.host->advance(2);
    EXPECT_TRUE(stage.expanded());
    EXPECT_TRUE(stage.host->contains(text("Done thinking")));
    stage.seconds.set(6);
    stage.host->advance(1);
    EXPECT_FALSE(stage.expanded());
    EXPECT_FALSE(stage.host->contains(text("Done thinking")));
}

TEST(TarvikAgentThoughtRow, TheHeaderReadsTheSummaryWheneverThereIsAFeed)
{
    ThoughtRowStage stage(std::nullopt, thoughtFeed(), "unused thought text");
    EXPECT_TRUE(stage.host->contains(text("Edited 2 parts")));
    EXPECT_EQ(stage.header().accessibility().hint, TarvikL10n::s("agent.thought.hint"));
    // The arriving time would alter the title of a row without a feed; here neither the plain nor
    // the timed title may replace the summary.
    stage.seconds.set(2);
    stage.host->advance(1);
    EXPECT_TRUE(stage.host->contains(text("Edited 2 parts")));
    EXPECT_FALSE(stage.host->contains(text(TarvikL10n::s("agent.thought.title"))));
    EXPECT_FALSE(stage.host->contains(text(TarvikL10n::s("agent.thought.title.timed", {2}))));

    ThoughtRowStage empty(std::nullopt, std::nullopt, "");
    EXPECT_TRUE(empty.host->contains(text(TarvikL10n::s("agent.thought.title"))));
    EXPECT_TRUE(empty.expanded());
    // The single text is the title itself.
    EXPECT_EQ(empty.host->findAll(kind("Text")).size(), 1u) << "the open body of an empty thought is empty";
}

TEST(TarvikAgentThoughtRow, ChangeStepsOpenOneDiffAtATimeOrHandTheirPartToTheOwner)
{
    ThoughtRowStage stage(2, thoughtFeed(), "");
    auto& host = *stage.host;
    const std::string home = TarvikDocumentRef::screen("Home").fileLabel();
    const std::string homeRow = changeLabelOf("agent.activity.verb.edit", home);
    const std::string stylesRow = changeLabelOf("agent.activity.verb.edit", "styles");
    const auto homeSnippet = [&] { return host.contains(label(snippetLabel(home, 1234))); };
    const auto stylesSnippet = [&] { return host.contains(label(snippetLabel("styles", 0))); };
    // Crops the 20 points at the right edge of the row, converted to device pixels, because the
    // chevron's direction is compared by its drawing. The crop follows the row's frame, so it
    // still fits when an open diff moves the rows.
    const auto chevronInk = [&](const std::string& row) {
        const Rect frame = host.find(label(row)).frame();
        return host.render().copy(int((frame.maxX() - 20) * host.scale()), int(frame.y * host.scale()),
                                  int(20 * host.scale()), int(frame.height * host.scale()));
    };

    // Taken before any tap, as the reference for a closed step.
    const auto closedChevron = chevronInk(homeRow);
    // The opened counts are running totals. Opening styles closes home, and a second tap closes
    // styles; neither reaches the owner. The check and the creation have no diff, so they raise
    // the count to 1 and then 2. The last tap leaves home open for the checks after the loop.
    const struct {
        std::string tap;
        bool homeOpen;
        bool stylesOpen;
        std::size_t opened;
    } taps[] = {
        {homeRow, true, false, 0},
        {stylesRow, false, true, 0},
        {stylesRow, false, false, 0},
        {changeLabelOf("agent.activity.verb.check", "every link"), false, false, 1},
        {changeLabelOf("agent.activity.verb.edit", TarvikDocumentRef::collection("Habits").fileLabel()), false, false,
         2},
        {homeRow, true, false, 2},
    };
    for (const auto& entry : taps) {
        SCOPED_TRACE(entry.tap);
        host.find(label(entry.tap)).tap();
        host.advance(1);
        EXPECT_EQ(homeSnippet(), entry.homeOpen);
        EXPECT_EQ(stylesSnippet(), entry.stylesOpen);
        EXPECT_EQ(stage.opened.size(), entry.opened);
    }
    // A step without a target still calls the owner, with an empty reference.
    EXPECT_EQ(stage.opened[0], std::nullopt);
    EXPECT_EQ(stage.opened[1], TarvikDocumentRef::collection("Habits"));
    EXPECT_NE(chevronInk(homeRow), closedChevron) << "the open step points down";

    // The open diff outlives folding the row, and its own control closes it.
    stage.header().tap();
    host.advance(1);
    EXPECT_FALSE(homeSnippet());
    stage.header().tap();
    host.advance(1);
    EXPECT_TRUE(homeSnippet());
    host.find(label(TarvikL10n::s("agent.activity.diff.collapse"))).tap();
    host.advance(1);
    EXPECT_FALSE(homeSnippet());
    // Matching the first crop shows that the collapse control also resets the step's chevron; the
    // unchanged total below shows that it opens nothing.
    EXPECT_EQ(chevronInk(homeRow), closedChevron);
    EXPECT_EQ(stage.opened.size(), 2u);
}

TEST(TarvikAgentThoughtRow, ChangeRowsShowTheirLabelsAndOnlyPositiveCounts)
{
    ThoughtRowStage stage(2, thoughtFeed(), "");
    auto& host = *stage.host;
    // "Home.screen" is the file label of the step's target, which the row shows in place of its
    // detail "home".
    const Element home = host.find(label(changeLabelOf("agent.activity.verb.edit", "Home.screen")));
    EXPECT_EQ(home.accessibility().hint, TarvikL10n::s("agent.activity.open.diff"));
    // This step has neither a diff nor a target, yet it carries the same hint as the edit.
    EXPECT_EQ(host.find(label(changeLabelOf("agent.activity.verb.check", "every link"))).accessibility().hint,
              TarvikL10n::s("agent.activity.open.diff"));
    // Counts as written in the current locale without grouping, the removed one with the minus sign.
    EXPECT_TRUE(host.contains(text("+1234")));
    // The literal is split because a hex escape takes in every hex digit after it: written as one
    // piece, \x92 and 7 would be read as a single escape. The bytes are the UTF-8 form of the
    // minus sign U+2212.
    EXPECT_TRUE(host.contains(text("\xE2\x88\x92"
                                   "7")));
    EXPECT_TRUE(host.contains(text("+4")));
    // The styles step has 0 added and -2 removed, and the creation has 0 removed. Neither zero nor
    // a negative count may appear, whether written with a minus sign or a hyphen.
    for (const char* hidden : {"+0",
                               "\xE2\x88\x92"
                               "0",
                               "\xE2\x88\x92"
                               "-2",
                               "-2"})
        EXPECT_FALSE(host.contains(text(hidden))) << hidden;
    // A read step is its detail alone, wrapped rather than cut.
    const Element read = host.find(text(thoughtLongRead));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("agent.activity.verb.read"))));
    // A height above 34 points means the long sentence went past two lines of 17 within the
    // 390-point width.
    EXPECT_GT(read.frame().height, 2 * 17);
}

} // namespace tarvik::testing
