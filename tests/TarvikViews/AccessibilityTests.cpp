/*
 * Checks what a screen reports to assistive technologies and that acting on a reported element
 * changes state. Each test mounts a small view in a TestHost, finds an element by its spoken label
 * or its drawn text, and reads its AccessibilityDescription. The two lookups are independent:
 * label() follows the reported side and text() the drawn side, and the tests for hidden and
 * represented views depend on them disagreeing.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik::views;

namespace {

bool hasTrait(const AccessibilityDescription& d, AccessibilityTrait trait)
{
    return std::find(d.traits.begin(), d.traits.end(), trait) != d.traits.end();
}

TEST(Accessibility, AnElementGathersTheModifiersAroundItAndPerformsItsAction)
{
    struct Screen {
        View body(ViewContext& ctx) const
        {
            auto sent = ctx.state<int>("sent", 0);
            // The two trait modifiers are separated by a value modifier, so both traits are
            // reported only if traits accumulate across the chain.
            return VStack({Button("Send", [sent] { sent.set(sent.get() + 1); })
                               .accessibilityHint("Sends the draft")
                               .accessibilityLabel("Send message")
                               .accessibilityAddTraits(AccessibilityTrait::isButton)
                               .accessibilityValue("2 attachments")
                               .accessibilityAddTraits(AccessibilityTrait::isSelected),
                           Text("sent " + std::to_string(sent.get()))});
        }
    };
    TestHost host(Screen{}, {300, 200});
    Element send = host.find(label("Send message"));
    const AccessibilityDescription d = send.accessibility();
    EXPECT_EQ(d.label, "Send message");
    EXPECT_EQ(d.value, "2 attachments");
    EXPECT_EQ(d.hint, "Sends the draft");
    EXPECT_TRUE(hasTrait(d, AccessibilityTrait::isButton));
    EXPECT_TRUE(hasTrait(d, AccessibilityTrait::isSelected));
    // Activating runs the button's closure, which raises the state from 0 to 1, and the second
    // Text is rebuilt as "sent 1".
    send.activate();
    EXPECT_TRUE(host.contains(text("sent 1")));
    // The hint belongs to the button alone; a sibling in the same stack must not pick it up.
    EXPECT_FALSE(host.find(text("sent 1")).accessibility().hint.has_value());
}

TEST(Accessibility, HiddenSubtreesAreInvisibleToAssistiveTechnologies)
{
    TestHost host(VStack({Button("Inner", [] {}).accessibilityLabel("Inner button")}).accessibilityHidden(),
                  {300, 100});
    EXPECT_FALSE(host.contains(label("Inner button")));
    EXPECT_TRUE(host.contains(text("Inner"))); // still drawn
}

TEST(Accessibility, ARepresentationStandsInForWhatIsDrawn)
{
    struct Screen {
        View body(ViewContext& ctx) const
        {
            auto on = ctx.state<bool>("on", false);
            auto taps = ctx.state<int>("taps", 0);
            // The two states tell the paths apart: the representation's toggle changes "on", while
            // the drawn button's closure changes "taps".
            return VStack({Button([taps] { taps.set(taps.get() + 1); }, Text("Drawn switch").padding(10))
                               .accessibilityLabel("Drawn label")
                               .accessibilityRepresentation(Toggle("Sounds", on)),
                           Text(std::string(on.get() ? "on" : "off") + " " + std::to_string(taps.get()))});
        }
    };
    TestHost host(Screen{}, {300, 200});
    EXPECT_FALSE(host.contains(label("Drawn label")));
    EXPECT_FALSE(host.contains(text("Sounds")));
    Element toggle = host.find(label("Sounds"));
    EXPECT_EQ(toggle.accessibility().value, "off");
    EXPECT_TRUE(hasTrait(toggle.accessibility(), AccessibilityTrait::isToggle));
    toggle.activate();
    EXPECT_EQ(toggle.accessibility().value, "on");
    EXPECT_TRUE(host.contains(text("on 0")));
    // Pointer events still reach the drawn view.
    host.find(text("Drawn switch")).tap();
    EXPECT_TRUE(host.contains(text("on 1")));
}

} // namespace
