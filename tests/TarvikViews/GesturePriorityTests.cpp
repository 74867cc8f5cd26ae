#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// A button under a parent drag of the given kind; counts presses of the button and drag moves.
struct PriorityScene {
    int presses = 0;
    int parentMoves = 0;
    int childMoves = 0;
    int parentEnds = 0;
};

View priorityScene(PriorityScene& log, int kind, bool enabled = true)
{
    View inner = VStack({Button([&log] { ++log.presses; }, Text("Press").frame({.width = 200, .height = 60})),
                         View(Color::green)
                             .frame({.width = 200, .height = 100})
                             .gesture(DragGesture(4).onChanged([&log](const DragGestureValue&) { ++log.childMoves; }))
                             .id("inner")});
    DragGesture parent = DragGesture(12)
                             .onChanged([&log](const DragGestureValue&) { ++log.parentMoves; })
                             .onEnded([&log](const DragGestureValue&) { ++log.parentEnds; });
    return kind == 0 ? inner.highPriorityGesture(parent, enabled) : inner.simultaneousGesture(parent, enabled);
}

} // namespace

TEST(GesturePriority, AHighPriorityDragTakesPressesBeforeTheViewsInside)
{
    PriorityScene log;
    TestHost host(priorityScene(log, 0), {300, 300});
    const Rect inner = host.find(id("inner")).frame();
    host.drag({inner.x + 20, inner.y + 20}, {inner.x + 80, inner.y + 20});
    EXPECT_EQ(log.childMoves, 0);
    EXPECT_GT(log.parentMoves, 0);
    EXPECT_EQ(log.parentEnds, 1);
    // A tap never becomes the parent's drag, so the button inside takes it; a drag does not press it.
    host.find(text("Press")).tap();
    EXPECT_EQ(log.presses, 1);
    const Rect button = host.find(text("Press")).frame();
    host.drag({button.x + 10, button.y + 10}, {button.x + 60, button.y + 10});
    EXPECT_EQ(log.presses, 1);
    EXPECT_EQ(log.parentEnds, 2);
}

TEST(GesturePriority, ADisabledHighPriorityDragLeavesTheViewsInsideAlone)
{
    PriorityScene log;
    TestHost host(priorityScene(log, 0, false), {300, 300});
    const Rect inner = host.find(id("inner")).frame();
    host.drag({inner.x + 20, inner.y + 20}, {inner.x + 80, inner.y + 20});
    EXPECT_GT(log.childMoves, 0);
    EXPECT_EQ(log.parentMoves, 0);
    host.find(text("Press")).tap();
    EXPECT_EQ(log.presses, 1);
}

TEST(GesturePriority, ASimultaneousDragRunsBesideTheViewsInsideAndCancelsAPressItOutgrows)
{
    PriorityScene log;
    TestHost host(priorityScene(log, 1), {300, 300});
    const Rect inner = host.find(id("inner")).frame();
    host.drag({inner.x + 20, inner.y + 20}, {inner.x + 80, inner.y + 20});
    EXPECT_GT(log.childMoves, 0);
    EXPECT_GT(log.parentMoves, 0);

    // A tap, and a press that moves less than 12 points, still press the button.
    const Rect button = host.find(text("Press")).frame();
    const Point centre{button.x + button.width / 2, button.y + button.height / 2};
    host.tap(centre);
    host.pointerDown(centre);
    host.pointerDrag({centre.x + 8, centre.y});
    host.pointerUp({centre.x + 8, centre.y});
    EXPECT_EQ(log.presses, 2);

    // Past 12 points the drag takes over and the release presses nothing.
    const int endsBefore = log.parentEnds;
    host.pointerDown(centre);
    host.pointerDrag({centre.x + 30, centre.y});
    host.pointerUp({centre.x + 30, centre.y});
    EXPECT_EQ(log.presses, 2);
    EXPECT_EQ(log.parentEnds, endsBefore + 1);
}

TEST(AnimationCompletion, CallsTheCompletionWhenTheAnimationIsLogicallyComplete)
{
    struct Scene {
        std::shared_ptr<int> completions;
        View body(ViewContext& context) const
        {
            const auto offset = context.state<double>("offset", 0);
            auto done = completions;
            return Button(
                [offset, done] {
                    withAnimation(
                        Animation::linear(0.5), [&] { offset.set(offset.get() + 100); }, [done] { ++*done; });
                },
                Text("Move").offset(offset.get(), 0));
        }
    };
    auto completions = std::make_shared<int>(0);
    TestHost host(Scene{completions}, {300, 100});
    host.find(text("Move")).tap();
    EXPECT_TRUE(host.isAnimating());
    host.advance(0.25);
    EXPECT_EQ(*completions, 0);
    host.advance(0.3);
    EXPECT_EQ(*completions, 1);

    // Outside any window nothing animates, so the change is complete at once.
    withAnimation(
        std::nullopt, [] {}, [completions] { ++*completions; });
    EXPECT_EQ(*completions, 2);
    EXPECT_DOUBLE_EQ(Animation::easeInOut(0.2).delay(0.1).logicalDuration(), 0.3);
}

// An action that brings the views up to date at once, as one opening a dialog does through the
// dialog's event loop, may free its own element: nothing of it is read after (the sanitizer build
// catches a read of the freed nodes).
TEST(AccessibilityActions, AnActionThatRemovesItsOwnElementIsNotReadAfter)
{
    struct Stoppable {
        Tracked<bool>* running;
        TestHost** host;
        View body() const
        {
            if (!running->get())
                return Text("Stopped");
            return Text("Stop")
                .padding(4)
                .frame({.width = 80, .height = 40})
                .accessibilityAction("Stop", [running = running, host = host] {
                    *running = false;
                    (*host)->frame();
                });
        }
    };
    Tracked<bool> running{true};
    TestHost* shown = nullptr;
    TestHost host(Stoppable{&running, &shown}, {200, 60});
    shown = &host;
    host.find(text("Stop")).performAccessibilityAction("Stop");
    EXPECT_TRUE(host.contains(text("Stopped")));
    EXPECT_FALSE(host.contains(text("Stop")));
}

TEST(AccessibilityActions, NamedActionsEscapeAndSortPriorityReachAssistiveTechnologies)
{
    std::vector<std::string> done;
    View scene = HStack({
        Button([&] { done.push_back("press"); }, Text("Row"))
            .accessibilityAction("Pin", [&] { done.push_back("pin"); })
            .accessibilityAction("Rename", [&] { done.push_back("rename"); })
            .accessibilityAction("Delete", [&] { done.push_back("delete"); }),
        Text("Last").accessibilitySortPriority(-1),
        Text("First"),
    });
    TestHost host(scene.accessibilityEscapeAction([&] { done.push_back("escape"); }), {400, 100});
    auto row = host.find(text("Row"));
    EXPECT_EQ(row.accessibility().actions, (std::vector<std::string>{"Pin", "Rename", "Delete"}));
    row.performAccessibilityAction("Rename").performAccessibilityAction("Pin").accessibilityEscape();
    EXPECT_EQ(done, (std::vector<std::string>{"rename", "pin", "escape"}));
    EXPECT_THROW(row.performAccessibilityAction("Share"), std::runtime_error);

    // Read after the others though it stands between them.
    const auto elements = host.accessibilityElements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements.back().frame(), host.find(text("Last")).frame());
    EXPECT_EQ(elements[1].frame(), host.find(text("First")).frame());
}
