/*
 * Checks how the keyboard focus moves, when its ring is drawn and which view a click reaches. The
 * tests send keys and clicks to a TestHost, then ask focusedName what has the focus and ringPixels
 * whether a ring was painted. The forms hold plain pointers to state owned by the test, so that
 * state is declared before the host and must outlive it. Requests made by changing such state take
 * effect when the host runs its next frame.
 */
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvik::views;
using tarvik::views::detail::Node;

namespace {

// A small settings form: two fields, a button and a toggle that take focus, and views Tab passes
// over (a disabled button, a plain button, selectable text).
struct SettingsForm {
    Tracked<bool> wifi{false};
    int saved = 0;
    int plainPresses = 0;
};

struct SettingsFormView {
    // Borrowed from the test. Clicks and keys act on it directly, so the test can read the result
    // without going through the view.
    SettingsForm* form;

    View body(ViewContext& ctx) const
    {
        // The actions capture this copy of the pointer instead of `this`, so they do not depend on
        // how long the view value itself lives.
        SettingsForm* self = form;
        return VStack({.alignment = HorizontalAlignment::leading},
                      {TextField("Name", ctx.state<std::string>("name")).frame({.width = 200}),
                       Button("Save", [self] { ++self->saved; }).focusable().id("save"),
                       Button("Plain", [self] { ++self->plainPresses; }),
                       Button("Disabled", [] {}).focusable().disabled(true),
                       Text("Selectable").textSelection(TextSelectability::enabled),
                       Toggle("Wi-Fi", Binding<bool>(self->wifi)),
                       TextField("Notes", ctx.state<std::string>("notes")).frame({.width = 200})})
            .padding(20);
    }
};

// What the focused view shows: its first accessibility label or text, depth first.
std::string focusedName(TestHost& host)
{
    // A std::function is used because the lambda calls itself by name. A node's own label comes
    // before its text, and both come before its children, so the outermost description wins.
    std::function<std::optional<std::string>(Node&)> describe = [&](Node& node) -> std::optional<std::string> {
        if (auto label = node.desc->accessibilityLabel(node))
            return label;
        if (auto text = node.desc->text(node))
            return text;
        for (auto& child : node.children) {
            if (auto found = describe(*child))
                return found;
        }
        return std::nullopt;
    };
    Node* focused = host.focused();
    // "none" means that nothing has the focus; "?" means that something has it but neither it nor
    // its descendants offer a label or text.
    return focused ? describe(*focused).value_or("?") : "none";
}

// Pixels of the focus ring's blue in a band around `frame`.
int ringPixels(TestHost& host, Rect frame)
{
    // Must equal the scale the caller set on the host, as it turns points into pixels of the
    // rendered image.
    const double scale = 2;
    QImage image = host.render();
    int count = 0;
    for (int y = int((frame.y - 4) * scale); y < int((frame.maxY() + 4) * scale); ++y) {
        for (int x = int((frame.x - 4) * scale); x < int((frame.maxX() + 4) * scale); ++x) {
            // The band reaches from 4 points outside the frame to 1 point inside it, so the view's
            // own content is not counted. The loops do not check the image bounds, so the frame
            // needs at least 4 points of room; the form's padding of 20 gives that.
            const bool inside = x > (frame.x + 1) * scale && x < (frame.maxX() - 1) * scale &&
                                y > (frame.y + 1) * scale && y < (frame.maxY() - 1) * scale;
            const QColor colour = image.pixelColor(x, y);
            // White has a red value of 255 and fails the test for less than 190, so a white
            // background adds nothing to the count.
            count += !inside && colour.blue() > 200 && colour.red() < 190 && colour.alpha() > 0;
        }
    }
    return count;
}

} // namespace

TEST(Focus, TabAndShiftTabWalkTheFocusableViewsInOrder)
{
    SettingsForm form;
    TestHost host(SettingsFormView{&form}, {400, 400});
    struct Step {
        bool backward;
        const char* expected;
    };
    // The fifth step wraps from the last view to the first, and the sixth wraps back the other way
    // with Shift. A view that Tab should pass over would shift each name after it.
    const std::vector<Step> steps = {
        {false, "Name"}, {false, "Save"}, {false, "Wi-Fi"}, {false, "Notes"},
        {false, "Name"}, {true, "Notes"}, {true, "Wi-Fi"},
    };
    for (const auto& step : steps) {
        host.press(Key::tab, {.shift = step.backward});
        EXPECT_EQ(focusedName(host), step.expected) << (step.backward ? "Shift-Tab" : "Tab");
    }
}

TEST(Focus, SpacePressesTheFocusedButtonAndToggle)
{
    SettingsForm form;
    TestHost host(SettingsFormView{&form}, {400, 400});
    host.press(Key::tab);
    // The first Tab reaches Name and the second Save, which the assertion confirms before Space is
    // sent.
    host.press(Key::tab);
    ASSERT_EQ(focusedName(host), "Save");
    host.press(Key::space);
    EXPECT_EQ(form.saved, 1);
    host.press(Key::tab);
    host.press(Key::space);
    EXPECT_TRUE(form.wifi.get());
}

TEST(Focus, RingShowsOnlyWhileFocusCameFromTheKeyboard)
{
    SettingsForm form;
    // The white view beneath gives the band around each control a known colour that the ring count
    // ignores.
    TestHost host(View(Color::white).overlay(SettingsFormView{&form}), {400, 400});
    host.setScale(2);
    // Both frames are taken once at the start; clicks and focus changes are not expected to move
    // the controls.
    const Rect save = host.find(id("save")).frame();
    const Rect name = host.find(label("Name")).frame();

    host.find(text("Save")).tap();
    EXPECT_EQ(form.saved, 1);
    EXPECT_EQ(focusedName(host), "none") << "a click presses a button without taking focus";
    EXPECT_EQ(ringPixels(host, save), 0);

    host.press(Key::tab);
    host.press(Key::tab);
    ASSERT_EQ(focusedName(host), "Save");
    // The threshold of 40 asks for a real outline rather than a few stray blue pixels at an edge.
    EXPECT_GT(ringPixels(host, save), 40);

    // The ring was showing on Save, so this click must both move the focus and end the
    // keyboard-driven ring.
    host.tap({name.midX(), name.midY()});
    EXPECT_EQ(focusedName(host), "Name");
    EXPECT_EQ(ringPixels(host, save), 0);
    EXPECT_EQ(ringPixels(host, name), 0) << "a clicked field shows its caret, not a ring";
}

// An outline drawn over a view is its line only: a click inside it reaches what lies beneath, as a
// click inside a field framed by a stroked capsule focuses the field.
TEST(Focus, AClickInsideAStrokedOutlineReachesTheViewBeneath)
{
    int ringTaps = 0;
    // The capsule is laid over the field and spans it, so a click in the field's middle meets the
    // overlay first and has to pass through it.
    TestHost host(View(VStack({TextField("E-mail", Binding<std::string>::constant(""))
                                   .padding(12)
                                   .frame({.width = 240})
                                   .overlay(Capsule().stroke(Color::gray, 1)),
                               Circle()
                                   .stroke(Color::gray, 2)
                                   .frame({.width = 60, .height = 60})
                                   .onTapGesture([&ringTaps] { ++ringTaps; })
                                   .id("ring")})),
                  {300, 160});
    const Rect field = host.find(kind("TextField")).frame();
    host.tap({field.midX(), field.midY()});
    EXPECT_EQ(focusedName(host), "E-mail");

    const Rect ring = host.find(id("ring")).frame();
    host.tap({ring.midX(), ring.midY()});
    EXPECT_EQ(ringTaps, 0) << "the inside of a ring is not the ring";
    // Half a point inside the left edge lies on the 2-point line itself, so here the tap counts.
    // Without this check a ring that ignored all taps would pass as well.
    host.tap({ring.minX() + 0.5, ring.midY()});
    EXPECT_EQ(ringTaps, 1);
}

namespace focus_binding_tests {

// A form whose second field is disabled while it works; the first field is where the person may go.
// It shows whether the second field asks for the focus, as forms that move focus themselves do.
struct WorkingForm {
    Tracked<bool>* working;
    Tracked<bool>* wantsFocus;
    View body(ViewContext& ctx) const
    {
        // Reading the request in the body makes the form's own content depend on it, so both
        // raising and withdrawing it change what the form shows.
        return VStack({Text(wantsFocus->get() ? "asks" : "waits"),
                       TextField("Name", ctx.state<std::string>("name")).frame({.width = 200}),
                       TextField("Message", ctx.state<std::string>("message"))
                           .frame({.width = 200})
                           .focused(Binding<bool>(*wantsFocus))
                           .disabled(working->get())});
    }
};

TEST(Focus, AFocusRequestOnADisabledViewLapsesInsteadOfWaiting)
{
    Tracked<bool> working{true};
    Tracked<bool> wantsFocus{false};
    TestHost host(View(WorkingForm{&working, &wantsFocus}));
    // The second field is disabled at this moment, so the request cannot be met when the next
    // frame handles it.
    wantsFocus = true;
    host.frame();
    EXPECT_EQ(focusedName(host), "none") << "a disabled view does not hold the focus";
    EXPECT_FALSE(wantsFocus.peek()) << "the request lapses";

    host.find(label("Name")).tap();
    working = false;
    // Two frames give a request that was merely put off the chance to come through and take the
    // focus from Name.
    host.frame();
    host.frame();
    EXPECT_EQ(focusedName(host), "Name") << "enabling the view again takes no focus";

    // The same request now succeeds, which shows that the earlier one lapsed because the field was
    // disabled and not because the binding does nothing.
    wantsFocus = true;
    host.frame();
    EXPECT_EQ(focusedName(host), "Message");
}

} // namespace focus_binding_tests
