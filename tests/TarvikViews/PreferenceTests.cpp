/*
 * Lays views out in a TestHost of fixed size and compares what comes back with frames worked out
 * by hand. Geometry readers measure themselves in named coordinate spaces; preference keys carry
 * values from the views inside up to a reader, joined by the key's `reduce` in view order. The
 * tests change a Tracked value, call `frame()` and then look again, so that the change has reached
 * the laid-out views. The last two tests look at the drawn pixels of a scroll view and at the
 * fonts Qt resolves for four designs.
 */
#include "TarvikViews/Internal/Drawing/Painter.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "PixelTesting.hpp"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <map>

using namespace tarvik::views;
using tarvik::testing::writeRender;

namespace {

// Frames by name; the later view's frame wins under a name two views report.
struct FramesKey {
    using Value = std::map<std::string, Rect>;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next)
    {
        // `insert_or_assign` overwrites where `insert` would keep the earlier frame: {field: A}
        // merged with {field: B, button: C} gives {field: B, button: C}.
        for (auto& [name, frame] : next)
            value.insert_or_assign(name, frame);
    }
};

// Reports its own frame in the space "screen" under `name`.
View reporting(const View& view, const std::string& name)
{
    // A background takes the size of the view it lies behind, so the reader's own frame equals the
    // view's and the layout stays as it was. The clear colour draws nothing and just carries the
    // preference.
    return view.background(GeometryReader([name](const GeometryProxy& proxy) {
        return View(Color::clear).preference<FramesKey>({{name, proxy.frame("screen")}});
    }));
}

// The later name wins; counts the merges readers make, each a walk over the views inside.
struct CountedNameKey {
    using Value = std::string;
    // Shared by all uses of the key in the process and not set back to zero, so a test has to
    // compare it with a count taken earlier, not with a fixed number.
    static inline int merges = 0;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next)
    {
        ++merges;
        value = std::move(next);
    }
};

} // namespace

TEST(CoordinateSpace, FramesAreMeasuredFromTheNearestSpaceOfTheName)
{
    struct Screen {
        View body() const
        {
            // Prints the origin of the reader's frame in three spaces, cut to whole numbers, so
            // that one text holds all the test checks.
            const auto readout = [](const GeometryProxy& proxy) -> View {
                const auto text = [](Rect frame) {
                    return std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y));
                };
                return Text(text(proxy.frame("screen")) + " " + text(proxy.frame("window")) + " " +
                            text(proxy.frame("elsewhere")))
                    .id("readout");
            };
            // The padding is applied before `coordinateSpace`, so its 7 points lie inside the
            // space and count towards x, while the 25-high view above the reader gives y: 7,25.
            const View inner = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                                      {
                                          View(Color::clear).frame({.width = 10, .height = 25}),
                                          GeometryReader(readout).frame({.width = 150, .height = 30}),
                                      })
                                   .padding(Edge::leading, 7)
                                   .coordinateSpace("screen");
            // The 40-high view pushes the inner stack down, so in the outer spaces the same reader
            // lies at y 40 + 25 = 65. Were the inner "screen" not the nearest, the first pair
            // would read 7,65 as well.
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {View(Color::clear).frame({.width = 10, .height = 40}), inner})
                .frame({.width = 200, .height = 200, .alignment = Alignment::topLeading})
                .coordinateSpace("screen")
                .coordinateSpace("window");
        }
    };
    TestHost host(Screen{}, {200, 200});
    // The inner "screen" hides the outer one; a name no space has reads in the window's space.
    EXPECT_TRUE(host.contains(text("7,25 7,65 7,65"))) << host.find(id("readout")).text().value_or("(none)");
}

TEST(Preferences, ReadersGetTheMergeOfWhatTheViewsInsidePublishAndEachChange)
{
    struct Screen {
        // The references point at the test's own variables, which are declared before the host and
        // therefore outlive it.
        Tracked<double>& top;
        Tracked<bool>& secondShown;
        std::vector<FramesKey::Value>& told;
        View body() const
        {
            // The closure captures the vector itself through this local; naming the member would
            // capture `this`, the view value whose body is running.
            auto& seen = told;
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {
                              View(Color::clear).frame({.width = 10, .height = top.get()}),
                              reporting(View(Color::clear).frame({.width = 50, .height = 20}), "field"),
                              If(secondShown.get(),
                                 reporting(View(Color::clear).frame({.width = 70, .height = 10}), "field")),
                              reporting(View(Color::clear).frame({.width = 30, .height = 30}), "button"),
                          })
                .frame({.width = 200, .height = 200, .alignment = Alignment::topLeading})
                .coordinateSpace("screen")
                .onPreferenceChange<FramesKey>([&seen](const FramesKey::Value& frames) { seen.push_back(frames); });
        }
    };
    Tracked<double> top(10.0);
    Tracked<bool> secondShown(false);
    std::vector<FramesKey::Value> told;
    TestHost host(Screen{top, secondShown, told}, {200, 200});
    ASSERT_FALSE(told.empty());
    // The view of height `top` (10) comes first and there is no spacing, so the field starts at y
    // 10. The hidden second field takes no room, which puts the button at 10 + 20 = 30.
    EXPECT_EQ(told.back().at("field"), (Rect{0, 10, 50, 20}));
    EXPECT_EQ(told.back().at("button"), (Rect{0, 30, 30, 30}));

    // A layout that leaves every frame where it was tells nothing new.
    const auto before = told.size();
    host.frame();
    EXPECT_EQ(told.size(), before);

    // Frames that move are told again; of two views under one name the later one wins.
    secondShown.set(true);
    // The first field now lies at {0, 20, 50, 20}, so the second starts at 20 + 20 = 40 and, being
    // 10 high, puts the button at 50. In the merge the second field's frame replaces the first's.
    top.set(20.0);
    host.frame();
    ASSERT_GT(told.size(), before);
    EXPECT_EQ(told.back().at("field"), (Rect{0, 40, 70, 10}));
    EXPECT_EQ(told.back().at("button"), (Rect{0, 50, 30, 30}));
}

TEST(CoordinateSpace, AReaderThatStaysPutMeasuresASpaceThatMoved)
{
    // The space grows upwards from the bottom of the screen, through a view of its own that alone
    // is built again: the reader at its foot stays where it is on the screen while its place in
    // the space moves down.
    struct Head {
        Tracked<double>& height;
        View body() const { return View(Color::clear).frame({.width = 10, .height = height.get()}); }
    };
    Tracked<double> height(10.0);
    const auto readout = [](const GeometryProxy& proxy) -> View {
        return Text(std::to_string(int(proxy.frame("space").y))).id("readout");
    };
    // At height 10 the space is 10 + 30 = 40 high and runs from 160 to 200, with the reader at
    // 170, 10 below its top. At height 60 it is 90 high and starts at 110, so the reader is still
    // at 170 but 60 below the top.
    TestHost host(
        VStack({.spacing = 0}, {View(Head{height}), GeometryReader(readout).frame({.width = 100, .height = 30})})
            .coordinateSpace("space")
            .frame({.width = 200, .height = 200, .alignment = Alignment::bottom}),
        {200, 200});
    EXPECT_TRUE(host.contains(text("10")));
    height.set(60.0);
    host.frame();
    // Makes sure the reader did stay put; a reader that had moved on the screen could show 60
    // without testing the case meant here.
    EXPECT_EQ(host.find(id("readout")).frame().y, 170);
    EXPECT_TRUE(host.contains(text("60"))) << "the reader stayed at the foot of the screen, 60 below the space's top";
}

TEST(Preferences, ViewsThatChangeOrderWithoutChangingAreMergedInTheirNewOrder)
{
    // Later wins: the reader is told the last publisher's name.
    struct NameKey {
        using Value = std::string;
        static Value defaultValue() { return {}; }
        static void reduce(Value& value, Value next) { value = std::move(next); }
    };
    struct Publisher {
        std::string name;
        View body() const { return Text(name).preference<NameKey>(name); }
        // Compares the name alone, so a publisher that has merely changed places equals the one
        // built before.
        bool operator==(const Publisher&) const = default;
    };
    struct Screen {
        Tracked<std::vector<std::string>>& names;
        std::string& told;
        View body() const
        {
            auto& last = told;
            // Items are identified by their name, so swapping the list moves the two publishers
            // instead of giving each place a different name.
            return VStack({ForEach(
                              names.get(), [](const std::string& name) { return name; },
                              [](const std::string& name) { return View(Publisher{name}); })})
                .onPreferenceChange<NameKey>([&last](const std::string& name) { last = name; });
        }
    };
    Tracked<std::vector<std::string>> names(std::vector<std::string>{"first", "second"});
    std::string told;
    TestHost host(Screen{names, told}, {200, 200});
    EXPECT_EQ(told, "second");
    // Neither published value differs, only the order: with "first" now at the end, a merge in
    // which the last one wins has to give "first".
    names.set({"second", "first"});
    host.frame();
    EXPECT_EQ(told, "first");
}

TEST(Preferences, ABodyBuiltAgainWithAnEqualValueMakesNoReaderGatherAgain)
{
    struct Screen {
        Tracked<int>& taps;
        Tracked<std::string>& name;
        std::vector<std::string>& told;
        View body() const
        {
            auto& seen = told;
            // This body reads both `taps` and `name`, so either makes it run again, but only
            // `name` alters a published value. The second text publishes a constant later in the
            // order, so its "first" wins.
            return VStack({Text(std::to_string(taps.get())).preference<CountedNameKey>(name.get()),
                           Text("still").preference<CountedNameKey>("first")})
                .onPreferenceChange<CountedNameKey>([&seen](const std::string& value) { seen.push_back(value); });
        }
    };
    Tracked<int> taps(0);
    Tracked<std::string> name(std::string("second"));
    std::vector<std::string> told;
    TestHost host(Screen{taps, name, told}, {200, 200});
    ASSERT_EQ(told, std::vector<std::string>{"first"});
    // Taken after the first layout has already merged, so that just the merges from here on count.
    const int merges = CountedNameKey::merges;

    taps.set(1);
    host.frame();
    // The new digit proves that the body ran again; without it, an unchanged merge count would say
    // nothing.
    EXPECT_TRUE(host.contains(text("1")));
    EXPECT_EQ(CountedNameKey::merges, merges) << "the rebuilt body published what it did before";

    name.set("third");
    host.frame();
    // A published value is new here, so a merge is due, yet `told` keeps its single entry: the
    // reader is called for a changed result, not for each merge.
    EXPECT_GT(CountedNameKey::merges, merges);
    EXPECT_EQ(told, std::vector<std::string>{"first"}) << "the merge, still the later view's name, did not change";
}

TEST(Preferences, AReaderWithNothingPublishedInsideIsNeverCalled)
{
    int calls = 0;
    TestHost host(Text("plain").onPreferenceChange<FramesKey>([&calls](const FramesKey::Value&) { ++calls; }),
                  {100, 40});
    // Neither the first layout nor this further frame hands the reader the key's default, the
    // empty map.
    host.frame();
    EXPECT_EQ(calls, 0);
}

TEST(ScrollView, ContentThatIsNotClippedDrawsBeyondTheBounds)
{
    // A shadowed card in a short horizontal scroll view, drawn with and without the clip.
    const auto scene = [](bool clips) {
        // Two cards and their gap are 80 + 10 + 80 = 170 wide in a scroll view of 120, so the last
        // 50 points overflow to the right. The shadow, moved 14 down, reaches past the bottom edge
        // at 40.
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                      {
                          ScrollView({.axis = Axis::horizontal, .showsIndicators = false, .clipsContent = clips},
                                     HStack({.spacing = 10},
                                            {Rectangle().fill(Color::blue).frame({.width = 80, .height = 40}),
                                             Rectangle().fill(Color::blue).frame({.width = 80, .height = 40})})
                                         .shadow(Color::black.opacity(0.8), 2, 0, 14))
                              .frame({.width = 120, .height = 40}),
                          View(Color::clear).frame({.height = 40}),
                      })
            .frame({.width = 200, .height = 80, .alignment = Alignment::topLeading});
    };
    for (const bool clips : {true, false}) {
        TestHost host(scene(clips), {200, 80});
        host.setScale(2);
        const QImage image = host.render();
        writeRender(host, clips ? "scroll-clipped" : "scroll-unclipped");
        // Below the scroll view lies only the cards' shadow; beside it, only the second card's overflow.
        const QColor shadowBelow = tarvik::testing::pixelAt(image, 40, 47, 2);
        // x 145 lies past the scroll view's edge at 120 and inside the second card, which spans 90
        // to 170. The shadow sample at y 47 is 7 below the scroll view, inside a shadow that
        // reaches down to about 54.
        const QColor overflowBeside = tarvik::testing::pixelAt(image, 145, 20, 2);
        if (clips) {
            EXPECT_EQ(shadowBelow.alpha(), 0);
            EXPECT_EQ(overflowBeside.alpha(), 0);
        } else {
            // The shadow is translucent and blurred, so a lower bound is enough; the card is
            // opaque and has to match exactly.
            EXPECT_GT(shadowBelow.alpha(), 100);
            EXPECT_EQ(overflowBeside, QColor(Qt::blue));
        }
    }
}

TEST(Fonts, RoundedAndSerifDesignsDrawWithFacesOfTheirOwn)
{
    const struct {
        Font::Design design;
        const char* family;
    } cases[] = {
        {Font::Design::defaultDesign, "Inter"},
        {Font::Design::rounded, "Quicksand"},
        {Font::Design::serif, "DejaVu Serif"},
        {Font::Design::monospaced, "DejaVu Sans Mono"},
    };
    for (const auto& expected : cases) {
        // QFontInfo describes the font Qt really picked, not the one asked for, so a missing
        // family shows up here as the name of its substitute.
        const QFontInfo info(tarvik::views::detail::toQFont(Font::system(16, Font::Weight::bold, expected.design)));
        EXPECT_EQ(info.family().toStdString(), expected.family);
        EXPECT_GE(info.weight(), QFont::DemiBold) << expected.family;
    }
}
