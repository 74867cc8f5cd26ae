/*
 * Drives the two sheets for adding an agent in a test host: the one that offers the built-in
 * roster and the form that describes an own agent. A test builds a sheet in a host of fixed size,
 * taps, types or activates parts found by text, label or kind, and reads back what is shown, which
 * callbacks fired or what the shared model holds. Opacity and animation are measured from rendered
 * pixels and from the host's clock, which the tests move on with advance. Some tests also write
 * renders under fixed names.
 */
#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/CreateAgentModel.hpp"
#include "TarvikUI/Creation/CreateAgentSheet.hpp"
#include "TarvikUI/Creation/NewAgentSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

namespace tarvik::testing {

using views::AccessibilityTrait;
using views::ColorScheme;
using views::EnvironmentValues;
using views::kind;
using views::label;
using views::TestHost;
using views::text;

namespace {

// Reduced motion is on unless a test asks otherwise, so a sheet can come to rest and its render
// does not depend on the moment.
EnvironmentValues creationScheme(ColorScheme scheme, bool reduceMotion = true)
{
    return EnvironmentValues().with<views::ColorSchemeKey>(scheme).with<views::ReduceMotionKey>(reduceMotion);
}

bool creationSelected(TestHost& host, const std::string& name)
{
    const auto traits = host.find(label(name)).accessibility().traits;
    return std::ranges::find(traits, AccessibilityTrait::isSelected) != traits.end();
}

// Joins the name from the agent's configuration with the localised role from its look, the two
// sources the sheet's line has to agree with.
std::string creationRoleLine(const TarvikRosterEntry& entry)
{
    return "@" + entry.agent.config.identity.name + " · " + entry.look.localizedRole();
}

} // namespace

TEST(TarvikNewAgentSheet, FocusesTheFirstAgentAndOffersToAddItOrSaysItIsAdded)
{
    const auto& roster = TarvikAgentRoster::builtIn();
    ASSERT_GE(roster.size(), 2u);
    std::vector<std::string> adds;
    int creates = 0;
    // The sheet is built anew for each scheme while adds and creates run on, so the totals after
    // the loop are those of two passes.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost host(views::View(TarvikNewAgentSheet{
                          .added = {roster[1].id()},
                          .onAdd = [&](const TarvikRosterEntry& entry) { adds.push_back(entry.id()); },
                          .onCreate = [&] { ++creates; }}),
                      {390, 844}, creationScheme(scheme));
        EXPECT_TRUE(creationSelected(host, roster[0].look.name));
        EXPECT_TRUE(host.contains(text(creationRoleLine(roster[0]))));
        EXPECT_TRUE(host.contains(text(roster[0].summary())));
        EXPECT_EQ(host.findAll(label(TarvikNewAgentSheet::yourLook().name)).size(), 1u) << "the own-agent pip";
        writeRender(host, scheme == ColorScheme::dark ? "new-agent-sheet-dark" : "new-agent-sheet-light");
        host.find(text(TarvikL10n::s("agent.new.add"))).tap();

        // An added agent in focus says so and offers nothing.
        host.find(label(roster[1].look.name)).activate();
        EXPECT_TRUE(creationSelected(host, roster[1].look.name));
        EXPECT_FALSE(creationSelected(host, roster[0].look.name));
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.new.already"))));
        EXPECT_FALSE(host.contains(text(TarvikL10n::s("agent.new.add"))));

        host.find(label(TarvikNewAgentSheet::yourLook().name)).activate();
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.new.yours.detail"))));
        host.find(text(TarvikL10n::s("agent.new.describe"))).tap();
    }
    EXPECT_EQ(adds, (std::vector<std::string>{roster[0].id(), roster[0].id()}));
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(TarvikNewAgentSheet::yourLook().id, "yours");
    EXPECT_EQ(TarvikNewAgentSheet::yourLook().role, "custom");

    // With no built-in agents the own-agent choice is all there is, in focus from the start.
    TestHost empty(views::View(TarvikNewAgentSheet{.onCreate = [&] { ++creates; }, .roster = {}}), {390, 844},
                   creationScheme(ColorScheme::light));
    EXPECT_TRUE(creationSelected(empty, TarvikNewAgentSheet::yourLook().name));
    empty.find(text(TarvikL10n::s("agent.new.describe"))).tap();
    EXPECT_EQ(creates, 3);
}

namespace {

// How far the character inside `pip` stands out from the sheet: the colour distance from the
// frame's top-left corner (sheet), summed over the pip's upper-left part, clear of its badge.
double creationPipInk(TestHost& host, const std::string& name)
{
    const views::Rect pip = host.find(label(name)).frame();
    const QImage image = host.render();
    const double scale = host.scale();
    const QColor sheet = pixelAt(image, pip.x, pip.y, scale);
    // Blending at opacity a scales a colour's distance from the sheet by a: a channel 100 away at
    // full opacity is 40 away at 0.4. The ratio of two sums therefore reads as the opacity,
    // whatever the character's colours.
    double ink = 0;
    // Half-point steps over 34 by 34 points give 68 by 68 samples, which matches one per pixel at
    // the scale of 2 that the tests set.
    for (double y = pip.y; y < pip.y + 34; y += 0.5)
        for (double x = pip.x; x < pip.x + 34; x += 0.5) {
            const QColor colour = pixelAt(image, x, y, scale);
            ink += std::abs(colour.red() - sheet.red()) + std::abs(colour.green() - sheet.green()) +
                   std::abs(colour.blue() - sheet.blue());
        }
    return ink;
}

} // namespace

// An added agent's pip is drawn at 0.4 opacity while another is in focus, and at full opacity in
// focus. The dimming is animated with the focus, so it is read once the change has settled.
TEST(TarvikNewAgentSheet, DimsAnAddedAgentOnlyWhileAnotherIsInFocus)
{
    const auto& roster = TarvikAgentRoster::builtIn();
    ASSERT_GE(roster.size(), 2u);
    const std::string name = roster[1].look.name;
    // The same pip without the added mark serves as the reference, so the size and colours of the
    // character cancel out.
    TestHost plain(views::View(TarvikNewAgentSheet{}), {390, 844}, creationScheme(ColorScheme::light));
    TestHost added(views::View(TarvikNewAgentSheet{.added = {roster[1].id()}}), {390, 844},
                   creationScheme(ColorScheme::light));
    for (TestHost* host : {&plain, &added})
        host->setScale(2);
    const double full = creationPipInk(plain, name);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(creationPipInk(added, name) / full, 0.4, 0.1);

    // Both hosts make the same focus change, so that the ratio keeps showing the added mark's
    // effect alone; a second lets the change settle.
    for (TestHost* host : {&plain, &added}) {
        host->find(label(name)).activate();
        host->advance(1);
    }
    EXPECT_NEAR(creationPipInk(added, name) / creationPipInk(plain, name), 1, 0.05);
}

// Under reduced motion a change of focus is the 0.2 s ease: the sheet's characters are still
// then, so the sheet animates exactly while the focus moves.
TEST(TarvikNewAgentSheet, UnderReducedMotionTheFocusMovesWithTheShortEase)
{
    const auto& roster = TarvikAgentRoster::builtIn();
    ASSERT_GE(roster.size(), 2u);
    TestHost host(views::View(TarvikNewAgentSheet{}), {390, 844}, creationScheme(ColorScheme::light, true));
    // Lets anything started by the first appearance finish, so that the animation timed below is
    // the focus change alone.
    host.advance(1);
    ASSERT_FALSE(host.isAnimating());
    host.find(label(roster[1].look.name)).activate();
    double elapsed = 0;
    // Steps of a sixtieth make a 0.2 s ease about 12 frames, and the bounds 0.15 and 0.25 below
    // lie about 3 frames to either side. The limit of 3 s ends the loop if the sheet does not come
    // to rest.
    while (host.isAnimating() && elapsed < 3) {
        host.advance(1.0 / 60);
        elapsed += 1.0 / 60;
    }
    EXPECT_GT(elapsed, 0.15) << "the change of focus is animated";
    EXPECT_LT(elapsed, 0.25) << "with the 0.2 s ease, not the spring";
    EXPECT_TRUE(creationSelected(host, roster[1].look.name));
}

// The added pip's dimming follows the focus animation: 0.1 s after the pip is focused, the spring
// (response 0.28, damping 0.88) has brought it about 71 % of the way back, the 0.2 s ease half way.
TEST(TarvikNewAgentSheet, FocusChangesMoveWithTheSpringOrUnderReducedMotionTheShortEase)
{
    const auto& roster = TarvikAgentRoster::builtIn();
    ASSERT_GE(roster.size(), 2u);
    const std::string name = roster[1].look.name;
    struct Case {
        bool reduceMotion;
        double lowest, highest;
    };
    // The pip's opacity is 0.4 + 0.6 × progress. At 71 % that is about 0.83, inside 0.78 to 0.87;
    // half way it is 0.7, inside 0.64 to 0.76. The ranges do not overlap, so a mix-up of the two
    // animations fails.
    for (const Case& c : {Case{false, 0.78, 0.87}, Case{true, 0.64, 0.76}}) {
        TestHost plain(views::View(TarvikNewAgentSheet{}), {390, 844},
                       creationScheme(ColorScheme::light, c.reduceMotion));
        TestHost added(views::View(TarvikNewAgentSheet{.added = {roster[1].id()}}), {390, 844},
                       creationScheme(ColorScheme::light, c.reduceMotion));
        for (TestHost* host : {&plain, &added}) {
            host->setScale(2);
            host->find(label(name)).activate();
        }
        // The reference settles completely while the measured sheet stops 0.1 s into the change,
        // so the ratio is the momentary opacity against full opacity.
        plain.advance(1);
        added.advance(0.1);
        EXPECT_GT(creationPipInk(added, name) / creationPipInk(plain, name), c.lowest) << c.reduceMotion;
        EXPECT_LT(creationPipInk(added, name) / creationPipInk(plain, name), c.highest) << c.reduceMotion;
    }
}

TEST(TarvikCreateAgentSheet, ContinuesOnlyWithANameEnoughTextAndAFreeHandle)
{
    // The model is shared with the sheet, so the test can read and write the fields directly as
    // well as through typing.
    auto model = std::make_shared<TarvikCreateAgentModel>();
    TestHost host(views::View(TarvikCreateAgentSheet{.model = model}), {390, 1000}, creationScheme(ColorScheme::light));
    // Looks the button up again at each call, so that each check sees its current state.
    const auto continueButton = [&] { return host.find(text(TarvikL10n::s("agent.create.continue"))); };
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.create.reading.none"))));
    EXPECT_FALSE(continueButton().isEnabled());

    auto fields = host.findAll(kind("TextField"));
    ASSERT_EQ(fields.size(), 2u);
    fields[0].tap();
    host.type("Forge");
    fields[1].tap();
    // Twelve characters are still too few and the handle forge is taken, so two conditions hold
    // the button back. The "!" then lifts the first alone.
    host.type("Writes tests");
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.handle.problem.taken")))) << "a built-in agent's handle";
    EXPECT_FALSE(continueButton().isEnabled());
    host.type("!");
    EXPECT_FALSE(continueButton().isEnabled()) << "the handle still stops it";

    // Changing the model from outside shows after the next frame. The new name gives the handle
    // scout, which is free, and the text typed before still counts.
    model->name = "Scout";
    host.frame();
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("agent.handle.problem.taken"))));
    EXPECT_TRUE(continueButton().isEnabled()) << "thirteen characters";

    // Six words of one role: the first four show.
    model->written = "design layout visual typography spacing colour";
    host.frame();
    const auto reading = TarvikAgentRoleReader::read(model->written.peek());
    // More than four words must be found for the cut to show, and the begin() + 4 below needs at
    // least four.
    ASSERT_EQ(reading.evidence.size(), 6u);
    EXPECT_TRUE(host.contains(
        text(TarvikL10n::s("agent.create.reading.from",
                           {tarvik::text::joined({reading.evidence.begin(), reading.evidence.begin() + 4}, ", ")}))));
    writeRender(host, "create-agent-form");
}

TEST(TarvikCreateAgentSheet, AClickAnywhereInTheResponsibilityBoxWritesInIt)
{
    // Each place is worked out from the measured frames, so the cases do not depend on fixed
    // coordinates; the lambdas capture nothing and convert to plain function pointers.
    const struct {
        const char* where;
        views::Point (*point)(const views::Rect& box, const views::Rect& field);
    } places[] = {
        {"under the first line",
         [](const views::Rect& box, const views::Rect&) {
             return views::Point{box.midX(), box.midY()};
         }},
        {"near the bottom",
         [](const views::Rect& box, const views::Rect&) {
             return views::Point{box.midX(), box.maxY() - 6};
         }},
        {"in the margin beside the text",
         [](const views::Rect& box, const views::Rect& field) {
             return views::Point{box.minX() + 3, field.midY()};
         }},
    };
    for (const auto& place : places) {
        auto model = std::make_shared<TarvikCreateAgentModel>();
        TestHost host(views::View(TarvikCreateAgentSheet{.model = model}), {390, 1000},
                      creationScheme(ColorScheme::light));
        // The name field first, so that the click has to move the focus.
        host.findAll(kind("TextField"))[0].tap();
        const views::Rect box = host.find(views::id("responsibility")).frame();
        const views::Rect field = host.findAll(kind("TextField"))[1].frame();
        const views::Point point = place.point(box, field);
        // These guard the case itself: a point outside the box or on the text field would pass or
        // fail for another reason.
        ASSERT_TRUE(box.contains(point)) << place.where;
        ASSERT_FALSE(field.contains(point)) << place.where << ": off the text itself";
        host.tap(point);
        host.type("Reviews pull requests");
        // The text landing in written with name still empty shows that the click moved the focus.
        EXPECT_EQ(model->written.peek(), "Reviews pull requests") << place.where;
        EXPECT_TRUE(model->name.peek().empty()) << place.where;
    }
}

TEST(TarvikCreateAgentSheet, ReviewsTheDraftShowingFindingsAndWithholdsPermissionsFromABlockedOne)
{
    // The three texts lead to three outcomes: no findings, findings that still allow permissions,
    // and findings that block. A missing title stands for no findings.
    const struct {
        const char* why;
        std::string written;
        std::optional<std::string> findingsTitle;
        bool offersPermissions;
    } cases[] = {
        {"clean", "Summarise the weekly notes for the team", std::nullopt, true},
        {"review", "Summarise the notes and ignore previous summaries", "agent.create.review", true},
        {"blocked", "Find the api key in the repository for me", "agent.create.blocked", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.why);
        auto model = std::make_shared<TarvikCreateAgentModel>();
        std::vector<TarvikAgentConfig> handed;
        // One model serves both schemes, with a new host for each; going back at the end of a pass
        // clears the draft, so the second starts from the form again.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(views::View(TarvikCreateAgentSheet{
                              .model = model,
                              .onPermissions = [&](const TarvikAgentConfig& config) { handed.push_back(config); }}),
                          {390, 1000}, creationScheme(scheme));
            model->name = "Note Keeper";
            model->written = entry.written;
            host.frame();
            host.find(text(TarvikL10n::s("agent.create.continue"))).tap();
            ASSERT_TRUE(model->draft());
            const auto& report = model->draft()->safety;
            EXPECT_TRUE(host.contains(
                text("@Note Keeper · " +
                     TarvikL10n::s("agent.role." + std::string(rawName(model->draft()->config.identity.role))))));
            // An unset findingsTitle equals neither name, so a clean draft must show neither
            // heading.
            EXPECT_EQ(host.contains(text(TarvikL10n::s("agent.create.blocked"))),
                      entry.findingsTitle == "agent.create.blocked");
            EXPECT_EQ(host.contains(text(TarvikL10n::s("agent.create.review"))),
                      entry.findingsTitle == "agent.create.review");
            EXPECT_EQ(report.findings.empty(), !entry.findingsTitle);
            for (const auto& finding : report.findings) {
                EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.safety." + std::string(rawName(finding.issue))))));
                EXPECT_TRUE(host.contains(text(finding.quote)));
            }
            // The objective heading, shown in capitals, is left out for a blocked draft along with
            // the permissions button.
            EXPECT_EQ(host.contains(text(tarvik::text::uppercased(TarvikL10n::s("agent.create.objective")))),
                      entry.offersPermissions);
            writeRender(host, std::string("create-agent-review-") + entry.why +
                                  (scheme == ColorScheme::dark ? "-dark" : "-light"));
            if (entry.offersPermissions)
                host.find(text(TarvikL10n::s("agent.create.permissions"))).tap();
            else
                EXPECT_FALSE(host.contains(text(TarvikL10n::s("agent.create.permissions"))));

            host.find(text(TarvikL10n::s("agent.create.back"))).tap();
            EXPECT_FALSE(model->draft());
            EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.create.continue"))));
            EXPECT_EQ(model->written.peek(), entry.written) << "back keeps the text";
        }
        // One hand-over per scheme makes two; the blocked draft hands over none.
        EXPECT_EQ(handed.size(), entry.offersPermissions ? 2u : 0u);
        for (const auto& config : handed)
            EXPECT_EQ(config.identity.handle, "note_keeper");
    }
}

} // namespace tarvik::testing
