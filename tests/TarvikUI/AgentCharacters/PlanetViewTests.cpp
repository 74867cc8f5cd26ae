/*
 * Renders the agent's character at two pixels per point and reads single pixels, or compares whole
 * images, to learn where the figure stands and what moves. Time passes only through the host's
 * advance, so the position at a given second is exact. viewLook gives a figure with few colours
 * and, by default, a 4-second bob and no blink; tests switch off whatever motion they are not
 * measuring. SwitchedPlanet adds a tap that starts and stops the work animation, and the last test
 * reads the accessibility element instead of pixels.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikUI/Widgets/RenderSupport.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::near;
using tarvik::testing::pixelAt;

namespace {

// A light grey that differs from the white background and the black eyes, so one pixel tells which
// of the three is there.
const Color fill = Color::hex(0xC8C8C8);

// A look of a body and eyes only, so the tests read the figure's place from two colours.
TarvikAgentLook viewLook(std::string id = "someone", double bob = 4, double blink = 0)
{
    TarvikAgentLook look;
    look.id = std::move(id);
    look.name = "Forge";
    look.role = "engineer";
    look.bob = bob;
    look.blink = blink;
    look.colors = TarvikAgentColors(fill, Color::black, Color::clear, Color::clear, Color::hex(0x2050F0),
                                    Color::hex(0x20F050), Color::hex(0xF05020), Color::clear, Color::red, Color::blue);
    return look;
}

EnvironmentValues motion(bool reduced)
{
    return EnvironmentValues().with<ReduceMotionKey>(reduced);
}

// Sets the scale before rendering because pixelAt is given points together with a scale of 2; the
// two must agree or the wrong pixel is read.
QImage shown(TestHost& host)
{
    host.setScale(2);
    return host.render();
}

// A character whose `working` a tap on it switches.
struct SwitchedPlanet {
    TarvikAgentLook look;

    View body(ViewContext& context) const
    {
        // The flag lives in the view's state, so it survives the redraw after a tap and the
        // character resumes instead of starting over.
        const auto working = context.state<bool>("working", true);
        return Button([working] { working.set(!working.get()); },
                      View(TarvikAgentPlanet{.look = look, .size = 120, .working = working.get(), .bobbing = false}))
            .buttonStyle(PlainButtonStyle{});
    }
};

bool asksForFrames(TestHost& host)
{
    // A pending timer on the main queue is how a view asks to be drawn again, so no deadline means
    // the view is at rest.
    return host.graph().mainQueue().nextTimerDeadline().has_value();
}

} // namespace

TEST(AgentPlanetView, DrawsItsFigureAtItsSizeAndDetail)
{
    // At 60 points the 120-unit figure is at half scale: the left eye's centre (52, 61) is at (26, 30.5).
    TestHost half(View(Color::white).overlay(View(TarvikAgentPlanet{.look = viewLook(), .size = 60, .bobbing = false})),
                  {60, 60});
    const QImage image = shown(half);
    EXPECT_TRUE(near(pixelAt(image, 26, 30.5, 2), Color::black));
    // The body's top edge, at 28 units, falls at 14 points here. 13.5 is just above it and shows
    // the background, 15.5 is just inside.
    EXPECT_TRUE(near(pixelAt(image, 30, 13.5, 2), Color::white));
    EXPECT_TRUE(near(pixelAt(image, 30, 15.5, 2), fill));

    struct Case {
        double size;
        std::optional<TarvikPlanetDetail> detail;
        bool eyes;
    };
    // Without a given detail the eyes disappear below 32 points: 32 has them and 31.9 does not. A
    // given detail overrides the size both ways, so 31.9 can have eyes and 64 can lack them.
    for (const Case& c : std::vector<Case>{{32, std::nullopt, true},
                                           {31.9, std::nullopt, false},
                                           {31.9, TarvikPlanetDetail::compact, true},
                                           {64, TarvikPlanetDetail::minimal, false}}) {
        SCOPED_TRACE(c.size);
        TestHost host(View(Color::white)
                          .overlay(View(TarvikAgentPlanet{
                              .look = viewLook(), .size = c.size, .bobbing = false, .detail = c.detail})),
                      {c.size, c.size});
        // The eye's centre is scaled from 120 units to the size under test, so at 64 points it is
        // read near (27.7, 32.5).
        const QColor eye = pixelAt(shown(host), 52 * c.size / 120, 61 * c.size / 120, 2);
        EXPECT_EQ(near(eye, Color::black), c.eyes) << eye.name().toStdString();
    }
}

TEST(AgentPlanetView, BobsOnTheHostsClockUnlessMotionIsReduced)
{
    // 2 s into a 4 s bob the body's top edge, at rest at y 28, is 5 units higher.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        TestHost host(View(Color::white).overlay(View(TarvikAgentPlanet{.look = viewLook(), .size = 120})), {120, 120},
                      motion(reduced));
        // 25.5 lies between the edge at rest, 28, and the edge at the top of the bob, 23. It is
        // background now and body two seconds later, unless motion is reduced.
        EXPECT_TRUE(near(pixelAt(shown(host), 60, 25.5, 2), Color::white));
        host.advance(2);
        EXPECT_TRUE(near(pixelAt(shown(host), 60, 25.5, 2), reduced ? Color::white : fill));
        EXPECT_EQ(asksForFrames(host), !reduced);
    }
    // A bob of 0 means no movement even with bobbing left on, and must not be used as a period to
    // divide by.
    TestHost still(View(Color::white).overlay(View(TarvikAgentPlanet{.look = viewLook("someone", 0), .size = 120})),
                   {120, 120});
    const QImage rest = shown(still);
    still.advance(2);
    EXPECT_EQ(shown(still), rest);
}

TEST(AgentPlanetView, WorkFreezesWhileIdleAndResumesWhereItStopped)
{
    // The made figure's facets glow with the work clock; nothing else moves (no bob, no blink).
    TestHost switched(View(SwitchedPlanet{viewLook()}), {120, 120});
    TestHost straight(View(TarvikAgentPlanet{.look = viewLook(), .size = 120, .working = true, .bobbing = false}),
                      {120, 120});
    // Both run for 0.6 s and must match before the pause, or the later comparison would prove
    // nothing.
    switched.advance(0.6);
    straight.advance(0.6);
    const QImage atStop = shown(straight);
    EXPECT_EQ(shown(switched), atStop);
    switched.tap({60, 62});
    switched.advance(1.0);
    EXPECT_EQ(shown(switched), atStop);
    switched.tap({60, 62});
    // The switched character has now worked 0.6 + 0.5 = 1.1 s, the same as the straight one,
    // though its host has advanced 2.1 s. The idle second must not count.
    switched.advance(0.5);
    straight.advance(0.5);
    EXPECT_EQ(shown(switched), shown(straight));
    // Shows that the work animation does change the picture; if it were still, all the equalities
    // above would hold for nothing.
    EXPECT_NE(shown(straight), atStop);

    // An idle character without a face or a bob has nothing to redraw and asks for no frames.
    TestHost idle(View(TarvikAgentPlanet{.look = viewLook(), .size = 26, .bobbing = false}), {26, 26});
    idle.advance(1);
    EXPECT_FALSE(asksForFrames(idle));
}

TEST(AgentPlanetView, SpeaksAsOneElementWithNameRoleAndStatus)
{
    const std::string label = "Forge, " + viewLook().localizedRole();
    for (const bool working : {true, false}) {
        for (const bool reduced : {false, true}) {
            TestHost host(View(TarvikAgentPlanet{.look = viewLook(), .size = 60, .working = working}), {60, 60},
                          motion(reduced));
            // The function is named in full because the local string `label` hides it. The status
            // is the element's value and not part of its label, and reduced motion changes
            // neither.
            EXPECT_EQ(host.find(tarvik::views::label(label)).accessibility().value,
                      TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle"));
        }
    }
    TestHost titled(View(TarvikAgentPlanet{.look = viewLook(), .size = 60, .title = "The engineer"}), {60, 60});
    EXPECT_TRUE(titled.contains(tarvik::views::label("The engineer")));
    // A title replaces the name and role; it is not added to them.
    EXPECT_FALSE(titled.contains(tarvik::views::label(label)));
    TestHost hidden(TarvikAgentPlanet{.look = viewLook(), .size = 60}.decorative(), {60, 60});
    EXPECT_FALSE(hidden.contains(tarvik::views::label(label)));
}
