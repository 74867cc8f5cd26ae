/*
 * Drives small view trees through TestHost with pointer, wheel, key and clock input, and checks
 * what comes out: texts, frames, pixels, tooltips, pointer styles and handler calls. State lives
 * in the views' own state, in tracked values owned by a test, or in locals that handlers reach by
 * pointer or reference. Those locals are declared before the host so that they outlive it. Sizes
 * that depend on the font are measured first and then used as the unit for later checks.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <atomic>

using namespace tarvik::views;

namespace {

// Draws the pressed state so tests can see what the style was given.
struct ReportingStyle {
    // The label stays in the tree, so tests can still find the button by its text, while the two
    // extra texts turn the configuration's flags into something a query can see.
    View makeBody(const ButtonConfiguration& c) const
    {
        return VStack(
            {c.label, Text(c.isPressed ? "pressed" : "released"), Text(c.isEnabled ? "enabled" : "disabled")});
    }
};

// Handlers append to one list through a pointer, so comparing the lines checks their order and
// number as well as their content.
struct Log {
    std::vector<std::string> lines;
};

} // namespace

TEST(Interaction, ButtonStylesSeeThePressAndTheActionRunsOnRelease)
{
    int taps = 0;
    TestHost host(Button([&] { ++taps; }, Text("Send")).buttonStyle(ReportingStyle{}));
    Rect f = host.find(text("Send")).frame();
    host.pointerDown({f.midX(), f.midY()});
    EXPECT_TRUE(host.contains(text("pressed")));
    // The press alone must not run the action: the counter is still 0 here and becomes 1 with the
    // release.
    EXPECT_EQ(taps, 0);
    host.pointerUp({f.midX(), f.midY()});
    EXPECT_TRUE(host.contains(text("released")));
    EXPECT_EQ(taps, 1);

    // Released outside: no action.
    host.pointerDown({f.midX(), f.midY()});
    host.pointerUp({1, 1});
    EXPECT_EQ(taps, 1);
}

TEST(Interaction, DisabledPropagatesToEveryControlBelow)
{
    // Both buttons share one counter and only the stack around them is disabled, so a tap getting
    // through on either one would show. A's style prints the flag it was given; B has no such
    // style, so its state is read from the element.
    int taps = 0;
    TestHost host(
        VStack({Button([&] { ++taps; }, Text("A")).buttonStyle(ReportingStyle{}), Button([&] { ++taps; }, Text("B"))})
            .disabled(true));
    host.find(text("A")).tap();
    host.find(text("B")).tap();
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(host.find(text("B")).isEnabled());
    EXPECT_TRUE(host.contains(text("disabled")));
}

TEST(Interaction, ContentShapeMakesTransparentAreasTappable)
{
    int taps = 0;
    // The label is 200 points wide but draws only "Row" at its left. The spacer fills the rest
    // without drawing anything, so a tap there counts only when the content shape covers the whole
    // rectangle.
    auto row = [&](bool shaped) {
        View label = HStack({Text("Row"), Spacer()}).frame({.width = 200, .height = 40});
        if (shaped)
            label = label.contentShape(Rectangle());
        return Button([&] { ++taps; }, label).id("row");
    };
    for (bool shaped : {false, true}) {
        TestHost host(row(shaped), {300, 100});
        Rect f = host.find(id("row")).frame();
        // Five points inside the right edge is over the spacer, far from the text.
        host.tap({f.maxX() - 5, f.midY()});
    }
    // The counter spans both rounds: the unshaped row adds 0 and the shaped one adds 1.
    EXPECT_EQ(taps, 1);
}

TEST(Interaction, ALocatedTapReportsWhereItLandedInTheViewsOwnCoordinates)
{
    std::vector<Point> taps;
    // The clear view above pushes the target down, so the window's coordinates and the target's
    // differ. A tap at target.y + 40 has to be reported as y = 40, without the target's own
    // offset.
    TestHost host(VStack({View(Color::clear).frame({.height = 30}),
                          Rectangle()
                              .fill(Color::blue)
                              .frame({.width = 100, .height = 50})
                              .id("target")
                              .onTapGesture([&](Point location) { taps.push_back(location); })}),
                  {300, 200});
    const Rect target = host.find(id("target")).frame();
    host.tap({target.x + 10, target.y + 40});
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_NEAR(taps[0].x, 10, 0.01);
    EXPECT_NEAR(taps[0].y, 40, 0.01);

    // Released outside the view: no tap.
    host.pointerDown({target.x + 10, target.y + 10});
    host.pointerUp({target.x + 10, target.maxY() + 20});
    EXPECT_EQ(taps.size(), 1u);
}

TEST(Interaction, TapsCloseInTimeAndPlaceCountUpToADoubleTap)
{
    // An empty step is a tap at the centre with no wait, so {{}, {.wait = 0.4}} means two taps 0.4
    // seconds apart.
    struct Step {
        double wait = 0; // frame-clock seconds before the tap
        double dx = 0;   // from the centre of the view
    };
    struct Case {
        const char* name;
        // Gets the bare view and the log and returns the view with its gestures attached. The
        // order in which a case nests the helpers is the order of declaration, which decides the
        // last two cases.
        std::function<View(View, Log*)> handlers;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // The trailing 2 is the number of taps the gesture needs; without it, as in the next helper,
    // one tap is enough.
    auto onDouble = [](View v, Log* log) { return v.onTapGesture([log] { log->lines.push_back("double"); }, 2); };
    auto onSingle = [](View v, Log* log) { return v.onTapGesture([log] { log->lines.push_back("single"); }); };
    // The time cases lie on both sides of the limit: 0.4 seconds still makes a pair and 0.6 does
    // not. Four quick taps give two doubles, not three, because a tap already used in a pair does
    // not pair up again with the next one.
    std::vector<Case> cases = {
        {"every second tap of a run is a double tap", onDouble, {{}, {}, {}, {}}, {"double", "double"}},
        {"a second tap within the interval counts", onDouble, {{}, {.wait = 0.4}}, {"double"}},
        {"a pause too long starts over", onDouble, {{}, {.wait = 0.6}}, {}},
        {"a move too far starts over", onDouble, {{}, {.dx = 10}}, {}},
        {"double tap declared first: the single takes the first tap, the double the second",
         [&](View v, Log* log) { return onSingle(onDouble(v, log), log); },
         {{}, {}, {.wait = 1}},
         {"single", "double", "single"}},
        {"single tap declared first takes every tap",
         [&](View v, Log* log) { return onDouble(onSingle(v, log), log); },
         {{}, {}},
         {"single", "single"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        // The 100-point square sits in the middle of a 300-point window, so its centre is (150,
        // 150). A shift of 10 still hits the square, which leaves the distance between the taps as
        // the only reason for a new run.
        TestHost host(c.handlers(View(Color::blue).frame({.width = 100, .height = 100}), &log), {300, 300});
        for (auto step : c.steps) {
            // The wait passes before the tap. In the mixed case the third tap comes a second after
            // the pair, starts a new run and is logged as a single.
            host.advance(step.wait);
            host.tap({150 + step.dx, 150});
        }
        EXPECT_EQ(log.lines, c.expected);
    }

    Log log;
    TestHost host(onDouble(View(Color::blue).frame({.width = 100, .height = 100}).id("target"), &log));
    // The helper must amount to exactly one double tap, with no extra tap left over.
    host.find(id("target")).doubleTap();
    EXPECT_EQ(log.lines, std::vector<std::string>{"double"});
}

TEST(Interaction, HoverTooltipsAndKeysReachTheirViews)
{
    Log log;
    struct Root {
        Log* log;
        View body(ViewContext& ctx) const
        {
            // Starts as true so that the text holds the focus from the beginning and Escape
            // reaches it without a tap first.
            auto focused = ctx.state<bool>("focused", true);
            // The handlers run after body has returned, so they capture this copy of the pointer
            // instead of the view struct.
            Log* l = log;
            return VStack({Text("hover me")
                               .onHover([l](bool inside) { l->lines.push_back(inside ? "enter" : "leave"); })
                               .help("a tip")
                               .id("h"),
                           Text("keys").focusable().focused(focused).onKeyPress(Key::escape,
                                                                                [l] {
                                                                                    l->lines.push_back("escape");
                                                                                    return KeyPressResult::handled;
                                                                                })})
                .frame({.width = 300, .height = 200});
        }
    };
    TestHost host(Root{&log}, {300, 200});
    host.find(id("h")).hover();
    EXPECT_EQ(host.tooltip(), "a tip");
    // This point is outside the label, so the move both logs "leave" and clears the tooltip.
    host.hover({1, 1});
    EXPECT_FALSE(host.tooltip().has_value());
    host.press(Key::escape);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "leave", "escape"}));
}

TEST(Interaction, TextFieldEditsItsBindingAndSubmits)
{
    struct Field {
        std::vector<std::string>* submitted;
        View body(ViewContext& ctx) const
        {
            auto draft = ctx.state<std::string>("draft");
            auto* out = submitted;
            return VStack({TextField("Message", draft).onSubmit([draft, out] {
                               // The draft is read before it is cleared; the other order would
                               // submit an empty string.
                               out->push_back(draft.get());
                               draft.set("");
                           }),
                           Text("draft=" + draft.get())});
        }
    };
    std::vector<std::string> submitted;
    TestHost host(Field{&submitted});
    auto field = host.find(kind("TextField"));
    field.tap();
    // "hellp" loses its last letter and gains an "o", which makes "hello".
    host.type("hellp");
    host.press(Key::deleteBackward);
    host.type("o");
    EXPECT_TRUE(host.contains(text("draft=hello")));
    // Each shifted arrow selects one more character to the left of the caret. After two of them
    // "lo" is selected, and typing "LO" replaces it: "hello" becomes "helLO".
    host.press(Key::leftArrow, {.shift = true});
    host.press(Key::leftArrow, {.shift = true});
    host.type("LO");
    EXPECT_TRUE(host.contains(text("draft=helLO")));
    // A character key that carries no text must leave the draft alone.
    host.press(Key::character, {});
    host.compose("ü");
    EXPECT_TRUE(host.contains(text("draft=helLO"))); // composition is not text yet
    // The commit adds the composed letter to the draft, and the newline typed next submits this
    // one-line field instead of being inserted.
    host.commit("ü");
    host.type("\n");
    EXPECT_EQ(submitted, (std::vector<std::string>{"helLOü"}));
    EXPECT_TRUE(host.contains(text("draft=")));
}

TEST(Interaction, MultiLineFieldGrowsBetweenItsLineLimits)
{
    struct Field {
        View body(ViewContext& ctx) const
        {
            auto draft = ctx.state<std::string>("draft");
            return TextField("Describe", draft, Axis::vertical).lineLimit(1, 3).frame({.width = 200}).id("f");
        }
    };
    TestHost host(Field{}, {400, 400});
    // The height of the empty field is one line, and serves as the unit for the checks below
    // whatever the font.
    double one = host.find(id("f")).frame().height;
    host.find(kind("TextField")).tap();
    host.type("a");
    // With Shift, Return adds a line to the field.
    host.press(Key::returnKey, {.shift = true});
    host.type("b");
    double two = host.find(id("f")).frame().height;
    EXPECT_NEAR(two, 2 * one, 0.5);
    // Five more breaks make seven lines of text, but the upper limit of 3 holds the field at three
    // lines' height.
    for (int i = 0; i < 5; ++i) {
        host.press(Key::returnKey, {.shift = true});
        host.type("c");
    }
    EXPECT_NEAR(host.find(id("f")).frame().height, 3 * one, 0.5);
}

// Past its line limit a growing field scrolls: the caret's line stays in view while typing and
// moving, and the wheel scrolls the text.
TEST(Interaction, MultiLineFieldPastItsLimitKeepsTheCaretInView)
{
    struct Field {
        View body(ViewContext& ctx) const
        {
            auto draft = ctx.state<std::string>("draft");
            return TextField("Describe", draft, Axis::vertical)
                .lineLimit(1, 3)
                .foregroundColor(Color::rgb(1, 0, 0))
                .frame({.width = 200})
                .id("f");
        }
    };
    TestHost host(Field{}, {300, 200});
    host.find(kind("TextField")).tap();
    host.type("x");
    // Taken while the text has a single line: its height tells the pixel search how far down the
    // first visible line reaches.
    const Rect one = host.find(id("f")).frame();
    // Red ink in the first line the field shows, where only the "x" is drawn (the caret's column
    // is skipped).
    const auto firstLineInked = [&] {
        // Frame and image are taken anew on each call, because the field grows and scrolls between
        // the checks.
        const Rect field = host.find(id("f")).frame();
        const QImage image = host.render();
        for (double y = field.y; y < field.y + one.height; y += 0.5)
            for (double x = field.x + 2; x < field.x + 12; x += 0.5) {
                // Frames are in points and the image in pixels, hence the scale. The half-point
                // steps keep the search from jumping over the thin strokes of a letter.
                const QColor colour = image.pixelColor(int(x * host.scale()), int(y * host.scale()));
                // A range of colours is accepted instead of pure red, since the edges of drawn
                // letters blend with the background.
                if (colour.red() > 150 && colour.green() < 120)
                    return true;
            }
        return false;
    };
    ASSERT_TRUE(firstLineInked());
    for (int line = 0; line < 4; ++line)
        host.press(Key::returnKey, {.shift = true});
    EXPECT_NEAR(host.find(id("f")).frame().height, 3 * one.height, 0.5);
    EXPECT_FALSE(firstLineInked()) << "the field shows its last three lines, where the caret is";
    // One press has to bring the first line back into view, although the caret was on the fifth.
    host.press(Key::upArrow);
    EXPECT_TRUE(firstLineInked()) << "moving the caret to the start scrolls back";
    const Rect grown = host.find(id("f")).frame();
    // A positive amount moves towards the end of the text, a negative one back towards its start.
    host.scroll({grown.x + 5, grown.y + 5}, 0, 100);
    EXPECT_FALSE(firstLineInked()) << "the wheel scrolls the text";
    host.scroll({grown.x + 5, grown.y + 5}, 0, -100);
    EXPECT_TRUE(firstLineInked());
}

TEST(Interaction, OneLineFieldScrollsSidewaysToKeepTheCaretInView)
{
    struct Field {
        View body(ViewContext& ctx) const
        {
            auto query = ctx.state<std::string>("query");
            return TextField("Search", query).foregroundColor(Color::rgb(1, 0, 0)).frame({.width = 120}).id("f");
        }
    };
    TestHost host(Field{}, {300, 100});
    host.find(kind("TextField")).tap();
    // Red ink anywhere in the field but the caret's column: only the letters draw red.
    const auto inked = [&](double from, double to) {
        const Rect field = host.find(id("f")).frame();
        const QImage image = host.render();
        for (double y = field.y; y < field.y + field.height; y += 0.5)
            for (double x = field.x + from; x < field.x + to; x += 0.5) {
                const QColor colour = image.pixelColor(int(x * host.scale()), int(y * host.scale()));
                if (colour.red() > 150 && colour.green() < 120)
                    return true;
            }
        return false;
    };
    // The letters stand at the two ends of the text and the 80 spaces between them draw nothing.
    // Red at the left or the right of the field therefore tells which end is in view.
    host.type("W" + std::string(80, ' ') + "M");
    EXPECT_FALSE(inked(0, 100)) << "the start of the text has scrolled out";
    EXPECT_TRUE(inked(100, 119)) << "the last letter, where the caret is, shows at the field's end";
    host.press(Key::home);
    EXPECT_TRUE(inked(2, 20)) << "the caret at the start scrolls back";
    // With the start in view only the "W" is drawn; everything right of it is spaces.
    EXPECT_FALSE(inked(20, 120));
    host.press(Key::end);
    EXPECT_TRUE(inked(100, 119)) << "and the end again";
    const Rect field = host.find(id("f")).frame();
    // The text is still scrolled to its end here. "W" has index 0 and "M" index 81, so a click
    // that ignored the scrolling would put the "Q" near index 0, while one that follows it lands
    // beyond 40.
    host.tap({field.x + 1, field.y + field.height / 2});
    host.type("Q");
    const std::string typed = host.find(kind("TextField")).text().value_or("");
    EXPECT_GT(typed.find('Q'), 40u) << "a click at the field's start lands in the scrolled text it shows: " << typed;
}

TEST(Interaction, PickersAndMenusOpenChooseAndClose)
{
    struct Root {
        Log* log;
        View body(ViewContext& ctx) const
        {
            // The initial value is the tag of "Alpha", so the closed picker shows that label.
            // "Beta" appears only once the list is open.
            auto choice = ctx.state<std::string>("choice", "a");
            Log* l = log;
            return VStack({Picker("Letter", choice, {Text("Alpha").tag("a"), Text("Beta").tag("b")}),
                           Menu(Text("Actions"), {Button("Rename", [l] { l->lines.push_back("rename"); })}),
                           Text("chose " + choice.get())});
        }
    };
    Log log;
    TestHost host(Root{&log}, {400, 300});
    EXPECT_FALSE(host.contains(text("Beta")));
    host.find(text("Alpha")).tap(); // opens the list
    host.find(text("Beta")).tap();
    EXPECT_TRUE(host.contains(text("chose b")));
    // The closed picker now shows "Beta", so "Alpha" could only come from a list that is still
    // open.
    EXPECT_FALSE(host.contains(text("Alpha"))); // closed after the choice

    host.find(text("Actions")).tap();
    host.tap({399, 299}); // a click outside closes without running anything
    EXPECT_FALSE(host.contains(text("Rename")));
    // The menu is opened a second time because the click outside closed it. The one line in the
    // log therefore belongs to the choice made next.
    host.find(text("Actions")).tap();
    host.find(text("Rename")).tap();
    EXPECT_EQ(log.lines, std::vector<std::string>{"rename"});
    EXPECT_FALSE(host.contains(text("Rename")));
}

TEST(Interaction, LazyStacksBuildOnlyTheRowsInViewAndScrollToIds)
{
    // Counts calls of a row's body, not distinct rows: a row built twice adds 2.
    std::atomic<int> built = 0;
    std::vector<int> rows(500);
    for (int i = 0; i < 500; ++i)
        rows[i] = i;
    struct Row {
        int i;
        std::atomic<int>* built;
        View body() const
        {
            ++*built;
            return Text("row " + std::to_string(i)).frame({.height = 30});
        }
    };
    struct List {
        std::vector<int> rows;
        std::atomic<int>* built;
        std::optional<double>* offset;
        View body() const
        {
            auto* out = offset;
            std::atomic<int>* b = built;
            // The closure reads the rows through the captured this, so the view struct has to be
            // alive whenever it runs.
            return ScrollViewReader([this, b, out](ScrollViewProxy proxy) {
                return VStack(
                    {Button("jump", [proxy] { proxy.scrollTo("400", UnitPoint::top()); }),
                     ScrollView(LazyVStack({.spacing = 0}, {ForEach(
                                                               rows, [](int i) { return i; },
                                                               [b](int i) -> View {
                                                                   return Row{i, b};
                                                               })}))
                         .onScrollGeometryChange([out](const ScrollGeometry& g) { *out = g.contentOffset.y; })});
            });
        }
    };
    std::optional<double> offset;
    TestHost host(List{rows, &built, &offset}, {300, 300});
    // Ten 30-point rows fill the 300-point window. The bound of 40 leaves room for rows built
    // ahead or more than once, but rules out building all 500.
    EXPECT_LT(built.load(), 40);
    EXPECT_TRUE(host.contains(text("row 0")));
    EXPECT_FALSE(host.contains(text("row 300")));

    host.find(text("jump")).tap();
    EXPECT_TRUE(host.contains(text("row 400")));
    EXPECT_FALSE(host.contains(text("row 0")));
    Rect target = host.find(text("row 400")).frame();
    Rect list = host.find(kind("ScrollView")).frame();
    // The row's centre is half its height, 15 points, below the top of the list.
    EXPECT_NEAR(target.midY(), list.y + 15, 0.5); // the 30-point row sits at the top
    ASSERT_TRUE(offset.has_value());
    // With no spacing, 400 rows of 30 points lie above the target, so the offset is 12000.
    EXPECT_NEAR(*offset, 400 * 30, 0.5);

    // A negative amount scrolls back: 12000 becomes 11940.
    host.find(kind("ScrollView")).scroll(0, -60);
    EXPECT_NEAR(*offset, 400 * 30 - 60, 0.5);
    // The jump must not build the rows it passes over; some 390 of them would break this bound.
    EXPECT_LT(built.load(), 120);
}

TEST(Interaction, TheWheelScrollsOverEmptySpaceInsideAScrollView)
{
    std::optional<double> offset;
    std::vector<View> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(Text("row " + std::to_string(i)).frame({.height = 30}));
    // The stack is stretched to the full width with its rows at the left, so x = 280 is inside the
    // scrolled content but to the right of the texts.
    TestHost host(ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, rows)
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading}))
                      .onScrollGeometryChange([&offset](const ScrollGeometry& g) { offset = g.contentOffset.y; }),
                  {300, 300});
    // Right of the short rows nothing is drawn, yet the list under the pointer scrolls.
    host.scroll({280, 150}, 0, 90);
    ASSERT_TRUE(offset.has_value());
    EXPECT_NEAR(*offset, 90, 0.5);
    // Scrolling by 90 moves three 30-point rows out at the top. Row 3 is then the first one shown,
    // with its centre at 15.
    EXPECT_NEAR(host.find(text("row 3")).frame().midY(), 15, 0.5);
}

TEST(LifeCycle, AppearDisappearChangeAndTasks)
{
    struct Model {
        Tracked<bool> shown{true};
        Tracked<int> value{1};
    };
    Model model;
    Log log;
    bool cancelled = false;
    struct Child {
        Log* log;
        bool* cancelled;
        View body(ViewContext& ctx) const
        {
            Log* l = log;
            // The task blocks on a thread of its own, so it touches the view's state and the
            // test's flag only through the poster.
            auto post = ctx.poster();
            auto result = ctx.state<std::string>("result", "waiting");
            bool* c = cancelled;
            return Text(result.get())
                .onAppear([l] { l->lines.push_back("appear"); })
                .onDisappear([l] { l->lines.push_back("disappear"); })
                .task([post, result, c](std::stop_token stop) {
                    post([result] { result.set("loaded"); });
                    std::mutex m;
                    // The plain condition variable has no wait that takes a stop token; this kind
                    // does.
                    std::condition_variable_any cv;
                    std::unique_lock lock(m);
                    // The predicate is always false, so a stop request is the only thing that ends
                    // this wait. The post after it thus proves that the task was asked to stop.
                    cv.wait(lock, stop, [] { return false; });
                    post([c] { *c = true; });
                });
        }
    };
    struct Root {
        Model* model;
        Log* log;
        bool* cancelled;
        View body() const
        {
            Log* l = log;
            return VStack({If(model->shown.get(), Child{log, cancelled}),
                           Text("v").onChange(model->value.get(), [l](const int& a, const int& b) {
                               l->lines.push_back("change " + std::to_string(a) + "->" + std::to_string(b));
                           })});
        }
    };
    TestHost host(Root{&model, &log, &cancelled});
    // The task starts at its own pace, so the test waits for its first post before it looks for
    // the new text.
    EXPECT_TRUE(host.waitForPosted());
    EXPECT_TRUE(host.contains(text("loaded")));
    model.value = 2;
    host.frame();
    // Writing the value it already has must not count as a change. The log below holds a single
    // "change 1->2", and no line for the initial value either.
    model.value = 2;
    host.frame();
    model.shown = false;
    host.frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"appear", "change 1->2", "disappear"}));
    // The task was asked to stop when its view went away, and says so through the main queue.
    EXPECT_TRUE(host.waitForPosted());
    EXPECT_TRUE(cancelled);
}

namespace {

TEST(Interaction, TooltipShowsAfterThePointerRestsAndHidesOnPress)
{
    TestHost host(
        VStack({Text("tip").help("a tip").id("tip"), Text("plain").id("plain")}).frame({.width = 300, .height = 200}),
        {300, 200});
    Element tip = host.find(id("tip"));
    tip.hover();
    // The two steps bracket the delay: nothing after 0.6 seconds of rest, the tooltip after 0.8.
    host.advance(0.6);
    EXPECT_FALSE(host.shownTooltip().has_value());
    host.advance(0.2);
    EXPECT_EQ(host.shownTooltip(), "a tip");
    // The press hides the tooltip and also keeps it away: the hover that follows shows nothing
    // even after a full second.
    tip.tap();
    EXPECT_FALSE(host.shownTooltip().has_value());
    tip.hover();
    host.advance(1);
    EXPECT_FALSE(host.shownTooltip().has_value()); // not again until the pointer moves elsewhere
    // Moving to another view and back makes the tooltip available again.
    host.find(id("plain")).hover();
    tip.hover();
    host.advance(1);
    EXPECT_EQ(host.shownTooltip(), "a tip");
}

TEST(Interaction, PointerFollowsWhatTheHoveredViewAsksFor)
{
    struct Form {
        View body(ViewContext& ctx) const
        {
            return VStack({TextField("Name", ctx.state<std::string>("name")).id("field"),
                           Button("Open", [] {}).pointerStyle(PointerStyle::link).id("button"),
                           Button("Plain", [] {}).id("plain"),
                           Text::markdown("Read [the guide](https://example.com) first").id("prose"),
                           Text::markdown("Copy [this](https://example.com) out")
                               .textSelection(TextSelectability::enabled)
                               .id("selectable")})
                .frame({.width = 300, .height = 300});
        }
    };
    TestHost host(Form{}, {300, 300});
    struct Case {
        const char* id;
        PointerStyle style;
    };
    // The field asks for the text pointer without being told to, while a button keeps the arrow
    // unless it is given a pointer style.
    for (const Case& c : {Case{"field", PointerStyle::horizontalText}, Case{"button", PointerStyle::link},
                          Case{"plain", PointerStyle::arrow}}) {
        host.find(id(c.id)).hover();
        EXPECT_EQ(host.pointerStyle(), c.style) << c.id;
    }
    // Over text, only the link's own characters ask for the pointing hand.
    const Rect prose = host.find(id("prose")).frame();
    // The link stands in the middle of the sentence: two points from the left edge is over "Read",
    // and the centre of the text is over "the guide".
    host.hover({prose.x + 2, prose.midY()});
    EXPECT_EQ(host.pointerStyle(), PointerStyle::arrow);
    host.hover({prose.midX(), prose.midY()});
    EXPECT_EQ(host.pointerStyle(), PointerStyle::link);
    // Selectable text shows the I-beam outside its links.
    const Rect selectable = host.find(id("selectable")).frame();
    host.hover({selectable.x + 2, selectable.midY()});
    EXPECT_EQ(host.pointerStyle(), PointerStyle::horizontalText);
    host.hover({selectable.midX(), selectable.midY()});
    EXPECT_EQ(host.pointerStyle(), PointerStyle::link);
}

} // namespace

// An editor fills the height it is offered whatever its text and line limits, and Return breaks
// the line instead of submitting.
TEST(Interaction, ATextEditorFillsItsSpaceAndReturnBreaksTheLine)
{
    struct Editor {
        Binding<std::string> text;
        bool limited;
        View body() const
        {
            View editor = TextEditor(text).id("editor");
            if (limited)
                editor = editor.lineLimit(1, 2);
            // If Return submitted, this handler would replace the text with "submitted", and the
            // check for "a\nb" below would fail.
            return VStack({.spacing = 0}, {Text("Title").frame({.height = 40}), editor.padding(20)})
                .onSubmit([text = text] { text.set("submitted"); });
        }
    };
    struct Case {
        const char* name;
        std::string text;
        bool limited;
    };
    std::string longText;
    // 200 lines are far more than 400 points can show, so an editor that grew with its text would
    // miss the expected frame.
    for (int line = 0; line < 200; ++line)
        longText += "line " + std::to_string(line) + "\n";
    const Case cases[] = {
        {"empty", "", false},
        {"a text far taller than the space", longText, false},
        {"with line limits", "one\ntwo\nthree", true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Tracked<std::string> text{entry.text};
        TestHost host(Editor{Binding<std::string>(text), entry.limited}, {300, 400});
        // The title takes 40 of the 400 points in height and the padding 20 on each side. That
        // gives x = 20, y = 40 + 20 = 60, width 300 - 40 = 260 and height 400 - 40 - 40 = 320, the
        // same for every case.
        EXPECT_EQ(host.find(id("editor")).frame(), (Rect{20, 60, 260, 320}));
    }
    Tracked<std::string> text;
    TestHost host(Editor{Binding<std::string>(text), false}, {300, 400});
    host.find(kind("TextEditor")).tap();
    host.type("a\nb");
    EXPECT_EQ(text.get(), "a\nb");
    // Offered no height (as in a scroll view) it is as high as its lines.
    TestHost hugging(ScrollView(TextEditor(Binding<std::string>::constant("a\nb\nc")).id("editor")), {300, 400});
    // Serves as the unit: three lines must be three times as high as one, which also means that
    // the editor adds no fixed height of its own.
    TestHost oneLine(ScrollView(TextEditor(Binding<std::string>::constant("a")).id("editor")), {300, 400});
    EXPECT_NEAR(hugging.find(id("editor")).frame().height, 3 * oneLine.find(id("editor")).frame().height, 0.5);
}
