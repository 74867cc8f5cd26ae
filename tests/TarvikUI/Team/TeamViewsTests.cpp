/*
 * Checks the agent pill, the agent card and the team screen by laying each out in a TestHost of
 * fixed size and reading back labels, texts, animation state or rendered pixels. Small helpers
 * build looks, tasks and environments whose colours and dates are chosen so that the expected
 * results can be worked out by hand. Taps and typed text go through the host, and their effect is
 * read from the shared team model or from variables the callbacks capture by reference, which is
 * why those are declared before the host.
 */
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Team/AgentCard.hpp"
#include "TarvikUI/Team/AgentStatusPill.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikUI/Team/TeamScreen.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

namespace tarvik::testing {

using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::label;
using views::ReduceMotionKey;
using views::TestHost;
using views::text;
using views::View;

namespace {

// The name is derived from the id, so a card for "forge" is later found by a label that starts
// with "Agent forge". Of the ten colours the last two matter most: the red one is expected as the
// accent in the light scheme and the blue one in the dark scheme.
TarvikAgentLook viewsLook(std::string id, std::string role = "engineer")
{
    TarvikAgentLook look;
    look.id = id;
    look.name = "Agent " + id;
    look.role = std::move(role);
    const views::Color grey = views::Color::gray;
    look.colors = TarvikAgentColors(views::Color::rgb(0.95, 0.85, 0.7), views::Color::black, grey, views::Color::clear,
                                    grey, grey, grey, grey, views::Color::rgb(0.9, 0.1, 0.1),
                                    views::Color::rgb(0.1, 0.2, 0.95));
    return look;
}

// Motion is left on unless a test asks otherwise. Tests that read a steady colour pass true,
// because a breathing dot would change with the time of the render.
EnvironmentValues viewsScheme(ColorScheme scheme, bool reduceMotion = false)
{
    return EnvironmentValues().with<ColorSchemeKey>(scheme).with<ReduceMotionKey>(reduceMotion);
}

// An endedAt of 0 stands for a task that has not ended and leaves the end date empty. Ended tasks
// pass small positive numbers, which gives them a known order in time.
TarvikAgentTask viewsTask(std::string asked, TarvikTaskState state, double endedAt = 0,
                          std::optional<std::string> outcome = std::nullopt,
                          std::optional<std::string> claimedBy = std::nullopt)
{
    return {Uuid::random(),
            std::move(asked),
            "ada",
            Date{1},
            state,
            std::move(claimedBy),
            std::nullopt,
            std::move(outcome),
            endedAt > 0 ? std::optional<Date>(Date{endedAt}) : std::nullopt};
}

// A pill at the leading edge of a white strip.
View viewsPill(const TarvikAgentLook& look, bool working)
{
    // The frame fills the offered width and keeps the pill at its left, so the dot has a known x
    // position. The white behind it makes a faded dot measurably paler.
    return View(TarvikAgentStatusPill{look, working})
        .frame({.maxWidth = views::infinity, .alignment = views::Alignment::leading})
        .background(views::Color::white);
}

// The colour at the middle of the pill's status dot: 12 points padding, then the 7-point dot.
QColor viewsDotColour(TestHost& host)
{
    return pixelAt(host.render(), 12 + 3.5, host.size().height / 2, host.scale());
}

} // namespace

TEST(TarvikAgentStatusPill, BreathesFromNinetyToThirtyFivePercentEveryOnePointFourSeconds)
{
    // The period is 1.4 s: full at 0, faintest at 0.7 and half way between at 0.35, where (0.9 +
    // 0.35) / 2 = 0.625. The time -3 is no multiple of the period, so its 0.9 shows that times
    // before the start hold the starting value. The large multiples check that the cycle repeats
    // without drift.
    const struct {
        double seconds;
        double opacity;
    } cases[] = {{0, 0.9}, {-3, 0.9}, {1.4 * 1000, 0.9}, {0.7, 0.35}, {1.4 * 7 + 0.7, 0.35}, {0.35, 0.625}};
    for (const auto& entry : cases)
        EXPECT_NEAR(TarvikAgentStatusPill::breathingOpacity(entry.seconds), entry.opacity, 1e-9) << entry.seconds;
}

TEST(TarvikAgentStatusPill, TakesTheAccentOfTheSchemeWhileWorkingAndStaysStillWhenMotionIsReduced)
{
    const auto look = viewsLook("forge");
    const struct {
        bool working;
        ColorScheme scheme;
        QColor dot;
    } cases[] = {
        {true, ColorScheme::light, QColor::fromRgbF(0.9f, 0.1f, 0.1f)},
        {true, ColorScheme::dark, QColor::fromRgbF(0.1f, 0.2f, 0.95f)},
    };
    for (const auto& entry : cases) {
        // With motion reduced the dot is drawn once, at full strength, however time goes on.
        TestHost host(viewsPill(look, entry.working), {150, 30}, viewsScheme(entry.scheme, true));
        // Half a period passes, the moment when a breathing dot would be at 0.35, so a
        // full-strength colour here shows that the dot does not move.
        host.advance(0.7);
        const QColor dot = viewsDotColour(host);
        EXPECT_NEAR(dot.redF(), entry.dot.redF(), 0.02);
        EXPECT_NEAR(dot.blueF(), entry.dot.blueF(), 0.02);
        EXPECT_EQ(host.find(label(TarvikL10n::s("agent.status.working"))).exists(), true) << "the word alone";
    }

    // Breathing, the same dot is faint half way through a period.
    TestHost breathing(viewsPill(look, true), {150, 30}, viewsScheme(ColorScheme::light));
    // This holds the green channel, not the red one. Over white, a red dot with green 0.1 gives
    // about 0.1 × 0.9 + 0.1 = 0.19 at the start and 0.1 × 0.35 + 0.65 = 0.685 half a period later,
    // well past the 0.2 margin below.
    const double fullRed = viewsDotColour(breathing).greenF();
    breathing.advance(0.7);
    EXPECT_GT(viewsDotColour(breathing).greenF(), fullRed + 0.2) << "the red dot is paler over white";

    // Motion is not reduced here, so the missing animation comes from the idle state alone.
    TestHost idle(View(TarvikAgentStatusPill{look, false}), {150, 30}, viewsScheme(ColorScheme::light));
    EXPECT_TRUE(idle.contains(text(tarvik::text::uppercased(TarvikL10n::s("agent.status.idle")))));
    EXPECT_FALSE(idle.isAnimating()) << "an idle dot has no timeline";
    writeRender(breathing, "team-status-pill");
}

TEST(TarvikAgentCard, IsOneButtonThatSaysItsStateAndOutlinesAWorkingAgentInItsAccent)
{
    // Counts presses over both passes of the loop: one tap on the idle card and one on the working
    // card make the 2 checked at the end.
    int taps = 0;
    const auto look = viewsLook("forge");
    for (const bool working : {false, true}) {
        TestHost host(View(TarvikAgentCard{look, working, [&] { ++taps; }}).background(views::Color::white), {300, 360},
                      viewsScheme(ColorScheme::light, true));
        auto card = host.find(label("Agent forge, " + look.localizedRole()));
        EXPECT_EQ(card.accessibility().value, TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle"));
        EXPECT_TRUE(host.contains(text(working ? look.localizedMotion() : TarvikL10n::s("agent.motion.paused"))));
        // A press in the margin, outside the content, still counts.
        host.tap({6, 180});
        // A quarter point in from the left edge lies on the outline itself. The accent has far
        // more red than blue, so a lead of over 20 levels tells it from the neutral outline of an
        // idle card.
        const QColor outline = pixelAt(host.render(), 0.25, 180, host.scale());
        EXPECT_EQ(outline.red() > outline.blue() + 20, working) << "the outline is in the accent only while working";
        writeRender(host, working ? "team-agent-card-working" : "team-agent-card-idle");
    }
    EXPECT_EQ(taps, 2);
    // A role without a text of its own falls back to the custom role's text.
    EXPECT_EQ(viewsLook("x", "astronaut").localizedRole(), TarvikL10n::s("agent.role.custom"));
}

TEST(TarvikTeamScreen, ShowsTheRosterAndTheQueueAndHandsQuestionsToTheHost)
{
    // The test keeps its own reference to the model, so it can read what the screen's buttons
    // change and can set the focus from outside. Nobody works at first.
    auto model = std::make_shared<TarvikTeamModel>(
        std::vector<TarvikAgentLook>{viewsLook("forge"), viewsLook("luna", "designer")}, std::set<std::string>{});
    std::vector<std::string> asked;
    TarvikAgentQueue queue;
    queue.tasks = {viewsTask("Draft the plan", TarvikTaskState::waiting)};
    // Tasks 1 to 7 end at times 1 to 7 and the refused one at 8. The five latest are therefore the
    // refused task and tasks 7, 6, 5 and 4, which leaves task 3 as the first one hidden.
    for (int index = 1; index <= 7; ++index)
        queue.tasks.push_back(viewsTask("Task " + std::to_string(index), TarvikTaskState::done, index));
    queue.tasks.push_back(viewsTask("Refused work", TarvikTaskState::refused, 8, "Not mine to do"));
    queue.tasks.push_back(viewsTask("Check the build", TarvikTaskState::claimed, 0, std::nullopt, "forge"));
    TestHost host(View(TarvikTeamScreen{.model = model,
                                        .queue = queue,
                                        .onAsk = [&](const std::string& question) { asked.push_back(question); }}),
                  {760, 1400}, viewsScheme(ColorScheme::light, true));

    EXPECT_TRUE(host.contains(text(TarvikL10n::s("team.title"))));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("queue.nobody")))) << "a task waits and nobody works";
    EXPECT_TRUE(host.contains(text("forge"))) << "the claimant of a running task";
    EXPECT_TRUE(host.contains(text("Not mine to do")));
    for (const auto* shown : {"Task 4", "Task 7"})
        EXPECT_TRUE(host.contains(text(shown))) << shown;
    EXPECT_FALSE(host.contains(text("Task 3"))) << "the five latest ended tasks only";
    writeRender(host, "team-screen");

    host.find(text(tarvik::text::uppercased(TarvikL10n::s("team.startall")))).tap();
    EXPECT_EQ(model->working.peek(), (std::set<std::string>{"forge", "luna"}));
    EXPECT_TRUE(host.contains(text(tarvik::text::uppercased(TarvikL10n::s("team.stopall")))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("queue.nobody"))));
    // Both agents work at this point, so a tap on luna's card takes only her out of the working
    // set.
    host.find(label("Agent luna, " + viewsLook("luna", "designer").localizedRole())).tap();
    EXPECT_EQ(model->working.peek(), std::set<std::string>{"forge"});

    // The focus names luna as the only member, so forge's card must go. The check looks for the
    // card's label, because the plain text "forge" also appears as a claimant in the queue.
    model->focus = TarvikTeamSummary{"t", "Launch crew", {"luna"}, {}};
    host.frame();
    EXPECT_TRUE(host.contains(text("Launch crew")));
    EXPECT_FALSE(host.contains(label("Agent forge, " + viewsLook("forge").localizedRole())));

    // This is a query, not a found element: each find runs it again on the current screen, so the
    // enabled state is read afresh after each step.
    const auto send = label(TarvikL10n::s("queue.send"));
    host.find(label(TarvikL10n::s("queue.ask"))).tap();
    host.type("  \t ");
    EXPECT_FALSE(host.find(send).isEnabled());
    host.type("ship it ");
    host.find(send).tap();
    // Blank text keeps the button disabled, but the question is handed over untrimmed, with the
    // blanks typed first and the one at the end.
    EXPECT_EQ(asked, std::vector<std::string>{"  \t ship it "});
    EXPECT_FALSE(host.find(send).isEnabled()) << "the field is empty again";
}

TEST(TarvikTeamScreen, AnEmptyRosterAndQueueSayWhatIsMissing)
{
    auto model = std::make_shared<TarvikTeamModel>(std::vector<TarvikAgentLook>{}, std::set<std::string>{});
    TestHost host(View(TarvikTeamScreen{.model = model, .queue = {}}), {760, 900}, viewsScheme(ColorScheme::dark));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("team.empty"))));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("queue.empty"))));
    // The button for starting everyone is still shown when the roster is empty.
    EXPECT_TRUE(host.contains(text(tarvik::text::uppercased(TarvikL10n::s("team.startall")))));
    writeRender(host, "team-screen-empty-dark");
}

} // namespace tarvik::testing
