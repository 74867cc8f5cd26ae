/*
 * Drives navigation stacks, tab views, lists, forms and disclosure groups through TestHost: a test
 * mounts a view, finds elements by text, label or kind, taps them or presses keys, and checks what
 * the host then contains. Paths, selections and choices mostly live outside the host and are bound
 * to the view, so a test can change them from its side and read what the view wrote back.
 * CountingScreen puts its tap count into its button's text, which makes kept or fresh state
 * visible. The drawing tests read pixels from a render and must pass pixelAt() the scale that
 * render was made at.
 */
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "PixelTesting.hpp"

#include <gtest/gtest.h>

#include <QImage>

using namespace tarvik::views;

namespace {

// A screen that counts its own taps, so a test can see whether its state survived.
struct CountingScreen {
    // Goes into all three texts: "root" shows "root", "root taps 0" and "open root-next". The
    // tests rely on text() matching a whole text, as "root" must not be found in "root-next".
    std::string name;
    View body(ViewContext& context) const
    {
        // The count lives in the context under the key "taps", not in this struct, which is built
        // anew from its name whenever a destination makes it. The button's closure takes a copy of
        // the handle because it runs after body() has returned.
        auto taps = context.state<int>("taps", 0);
        return VStack({Text(name),
                       Button(name + " taps " + std::to_string(taps.get()), [taps] { taps.set(taps.get() + 1); }),
                       NavigationLink("open " + name + "-next", name + "-next")});
    }
};

// Keeps the path in its own state, starting empty so that the root shows first. Each pushed value
// becomes the name of another CountingScreen, whose link pushes a longer name: "root-next", then
// "root-next-next".
struct StackScreen {
    View body(ViewContext& context) const
    {
        auto path = context.state<std::vector<std::string>>("path", {});
        return NavigationStack(path, CountingScreen{"root"},
                               [](const std::string& value) -> View { return CountingScreen{value}; });
    }
};

// A sheet-like screen: a title, a close button that counts its presses in its own label and a
// done button, the body beneath them.
struct ToolbarScreen {
    View body(ViewContext& context) const
    {
        // The count is part of the button's label, so a bar that held on to an earlier toolbar
        // would still read "close 0" after a tap.
        auto closes = context.state<int>("closes", 0);
        return NavigationStack(
            Text("body")
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                .navigationTitle("Run on a device")
                .toolbar({{ToolbarItemPlacement::cancellationAction,
                           Button("close " + std::to_string(closes.get()), [closes] { closes.set(closes.get() + 1); })},
                          {ToolbarItemPlacement::confirmationAction, Button("Done", [] {})}}));
    }
};

} // namespace

TEST(Navigation, AScreensToolbarSharesTheTitlesBarAndFollowsTheScreen)
{
    TestHost host(ToolbarScreen{}, {400, 300});
    const Rect title = host.find(text("Run on a device")).frame();
    const Rect close = host.find(text("close 0")).frame();
    const Rect done = host.find(text("Done")).frame();
    // One row: close at the leading end, the title in the middle, done at the trailing end.
    EXPECT_NEAR(close.midY(), title.midY(), 1);
    EXPECT_NEAR(done.midY(), title.midY(), 1);
    EXPECT_LT(close.maxX(), title.x);
    // Half of the host's width of 400: the title is centred in the whole bar, not in the space
    // left between the two buttons.
    EXPECT_NEAR(title.midX(), 200, 1);
    EXPECT_GT(done.x, title.maxX());
    // The body starts right under that one bar.
    EXPECT_LT(host.find(text("body")).frame().y, title.maxY() + 20);

    host.find(text("close 0")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("close 1"))) << "the bar shows the screen's toolbar as it is now";
}

TEST(Navigation, LinksPushScreensAndTheBackControlPopsThem)
{
    TestHost host(StackScreen{});
    EXPECT_FALSE(host.contains(label("Back")));

    host.find(text("open root-next")).tap();
    EXPECT_TRUE(host.contains(text("root-next")));
    EXPECT_FALSE(host.contains(text("root")));
    // Tapped before the next push, so that the count of 1 can be told from a fresh screen's 0 when
    // Back returns here.
    host.find(text("root-next taps 0")).tap();
    host.find(text("open root-next-next")).tap();
    EXPECT_TRUE(host.contains(text("root-next-next")));

    host.find(label("Back")).tap();
    // The screen below comes back with its state: it kept its place in the path.
    EXPECT_TRUE(host.contains(text("root-next taps 1")));
    host.find(label("Back")).tap();
    EXPECT_TRUE(host.contains(text("root")));
    EXPECT_FALSE(host.contains(label("Back")));
}

TEST(Navigation, ThePathBindingDrivesTheStackBothWays)
{
    // Two values are in the path from the start, so the stack opens with the screen of the last
    // one, "b", without any tap.
    Tracked<std::vector<std::string>> path(std::vector<std::string>{"a", "b"});
    TestHost host(NavigationStack(Binding<std::vector<std::string>>(path), Text("home"),
                                  [](const std::string& value) -> View { return Text("screen " + value); }));
    EXPECT_TRUE(host.contains(text("screen b")));

    host.find(label("Back")).tap();
    // Back writes through the binding: {"a", "b"} loses its last value and the test's own path
    // reads {"a"}.
    EXPECT_EQ(path.peek(), std::vector<std::string>{"a"});
    EXPECT_TRUE(host.contains(text("screen a")));

    // The other direction: emptying the path from outside pops the remaining screen, and the Back
    // control goes with it.
    path.set({});
    EXPECT_TRUE(host.contains(text("home")));
    EXPECT_FALSE(host.contains(label("Back")));
}

TEST(Navigation, TheBarShowsTheTitleOfTheScreenOnTopBesideTheBackControl)
{
    Tracked<std::vector<std::string>> path;
    TestHost host(NavigationStack(Binding<std::vector<std::string>>(path), Text("home").navigationTitle("Library"),
                                  [](const std::string& value) -> View {
                                      // One value gets a screen without a title, so the same stack
                                      // can show a titled and an untitled screen on top of each
                                      // other.
                                      if (value == "untitled")
                                          return Text("no title here");
                                      return Text("book " + value).navigationTitle("Book " + value);
                                  }),
                  {400, 300});
    // The root has a title and nothing to go back to: a bar with the title alone.
    EXPECT_TRUE(host.contains(text("Library")));
    EXPECT_FALSE(host.contains(label("Back")));

    path.set({"dune"});
    EXPECT_FALSE(host.contains(text("Library")));
    Rect back = host.find(label("Back")).frame();
    Rect title = host.find(text("Book dune")).frame();
    // The title starts to the right of the Back control, and its top lies above that control's
    // bottom edge, so the two share a bar instead of being stacked. The body's text must begin
    // below the title.
    EXPECT_GT(title.x, back.maxX());
    EXPECT_LT(title.y, back.maxY());
    EXPECT_LT(title.maxY(), host.find(text("book dune")).frame().y);

    // A screen without a title shows the back control only, not the title of the screen below.
    path.set({"dune", "untitled"});
    EXPECT_TRUE(host.contains(label("Back")));
    EXPECT_FALSE(host.contains(text("Book dune")));

    host.find(label("Back")).tap();
    EXPECT_TRUE(host.contains(text("Book dune")));
    host.find(label("Back")).tap();
    EXPECT_TRUE(host.contains(text("Library")));

    // Without a title and with nothing pushed there is no bar at all.
    TestHost bare(NavigationStack(Text("content")), {400, 300});
    // 150 is the middle of the 300-point height. A bar, even an empty one, would take height from
    // the content and move its centre down.
    EXPECT_DOUBLE_EQ(bare.find(text("content")).frame().midY(), 150);
}

TEST(Navigation, InTheDarkSchemeTheTitleAndToolbarBarsAreDarkWithLightText)
{
    TestHost host(NavigationStack(Text("home").navigationTitle("Library").toolbar(
                      {{ToolbarItemPlacement::primaryAction, Text("Share")}})),
                  {300, 200}, EnvironmentValues().with<ColorSchemeKey>(ColorScheme::dark));
    host.setScale(2);
    const QImage image = host.render();
    for (const std::string shown : {"Library", "Share"}) {
        const Rect frame = host.find(text(shown)).frame();
        // Left of the text lies the bar itself; on it the text is drawn in light ink.
        EXPECT_LT(tarvik::testing::pixelAt(image, 2, frame.midY(), 2).lightness(), 80) << shown;
        // Most pixels in a text's frame are background or blended edges, so the check looks for
        // the brightest one instead of testing a fixed point.
        int brightest = 0;
        // Steps of half a point at scale 2 move one pixel at a time, so no pixel column or row
        // within the frame is skipped.
        for (double x = frame.x; x < frame.maxX(); x += 0.5)
            for (double y = frame.y; y < frame.maxY(); y += 0.5)
                brightest = std::max(brightest, tarvik::testing::pixelAt(image, x, y, 2).lightness());
        EXPECT_GT(brightest, 200) << shown;
    }
}

TEST(Navigation, ADestinationGivenInsideTheStackMakesTheScreensOfThePath)
{
    Tracked<std::vector<std::string>> path;
    // The stack below gets only a path and this root; the function that builds screens is attached
    // inside the root. The same view is mounted a second time further down, in a stack without a
    // path binding.
    auto root = VStack({Text("home"), NavigationLink("open a", "a")})
                    .navigationDestination(
                        [](const std::string& value) -> View { return CountingScreen{"screen " + value}; });
    TestHost host(NavigationStack(Binding<std::vector<std::string>>(path), root));
    host.find(text("open a")).tap();
    EXPECT_EQ(path.peek(), std::vector<std::string>{"a"});
    EXPECT_TRUE(host.contains(text("screen a")));
    // A link on the pushed screen pushes through the same destination.
    host.find(text("open screen a-next")).tap();
    // The name doubles up because the pushed screen is called "screen a", its link carries "screen
    // a-next", and the destination puts "screen " in front of that value again.
    EXPECT_TRUE(host.contains(text("screen screen a-next")));

    // A stack that keeps its own path pushes the same way.
    TestHost own(NavigationStack(root));
    own.find(text("open a")).tap();
    EXPECT_TRUE(own.contains(text("screen a")));
    own.find(label("Back")).tap();
    EXPECT_TRUE(own.contains(text("home")));
}

TEST(Navigation, AnItemPushesItsScreenWhileItHoldsAValueAndBackClearsIt)
{
    Tracked<std::optional<std::string>> openFile;
    // One binding serves both sides: the button sets it, and the destination shows a screen for as
    // long as it holds a value. It starts empty, so the root is on top at first.
    Binding<std::optional<std::string>> item(openFile);
    // The first function turns the item into a string that identifies it, here the file name
    // itself; the second builds its screen.
    auto sheet = VStack({Text("files"), Button("open main.cpp", [item] { item.set("main.cpp"); })})
                     .navigationTitle("Code")
                     .navigationDestination<std::string>(
                         item, [](const std::string& file) { return file; },
                         [](const std::string& file) -> View {
                             // CountingScreen has no modifiers of its own, so it is wrapped in a
                             // View before it can be given a title.
                             return View(CountingScreen{file}).navigationTitle(file);
                         });
    TestHost host(NavigationStack(sheet));
    EXPECT_TRUE(host.contains(text("Code")));
    EXPECT_FALSE(host.contains(label("Back")));

    host.find(text("open main.cpp")).tap();
    EXPECT_TRUE(host.contains(text("main.cpp taps 0")));
    EXPECT_TRUE(host.contains(label("Back")));
    EXPECT_FALSE(host.contains(text("Code")));
    // Leaves the count at 1. If the next item took over this screen's state, it would show
    // "view.cpp taps 1" instead of 0.
    host.find(text("main.cpp taps 0")).tap();

    // Another value is another screen, its state fresh.
    openFile.set("view.cpp");
    EXPECT_TRUE(host.contains(text("view.cpp taps 0")));

    host.find(label("Back")).tap();
    // Popping empties the optional itself, so the outside value and the stack agree that nothing
    // is open.
    EXPECT_EQ(openFile.peek(), std::nullopt);
    EXPECT_TRUE(host.contains(text("files")));
    EXPECT_TRUE(host.contains(text("Code")));
    EXPECT_FALSE(host.contains(label("Back")));
}

TEST(Navigation, ALinkOutsideAStackDoesNothing)
{
    TestHost host(NavigationLink("go", "somewhere"));
    host.find(text("go")).tap();
    // With no stack around it the link has no path to push to; the tap must leave it standing as
    // it was.
    EXPECT_TRUE(host.contains(text("go")));
}

TEST(Navigation, TabViewShowsTheSelectedTabWhichKeepsItsStateWhileAnotherIsShown)
{
    Tracked<std::string> selection(std::string("inbox"));
    TestHost host(
        TabView(Binding<std::string>(selection), {Tab{"Inbox", "tray", "inbox", CountingScreen{"mail"}},
                                                  Tab{"Settings", "gearshape", "settings", Text("settings content")}}));
    EXPECT_TRUE(host.contains(text("mail")));
    EXPECT_FALSE(host.contains(text("settings content")));
    EXPECT_EQ(host.find(label("inbox")).accessibility().traits, std::vector{AccessibilityTrait::isSelected});
    // Raises the count to 1 before the tab is left. The screen's texts are gone from the host
    // while Settings shows, yet the count must be 1 on return.
    host.find(text("mail taps 0")).tap();

    host.find(text("Settings")).tap();
    // The selection receives the tab's value "settings", not its title "Settings".
    EXPECT_EQ(selection.peek(), "settings");
    EXPECT_TRUE(host.contains(text("settings content")));
    EXPECT_FALSE(host.contains(text("mail")));

    selection.set("inbox");
    EXPECT_TRUE(host.contains(text("mail taps 1")));

    // A selection that names no tab shows no content.
    selection.set("");
    EXPECT_FALSE(host.contains(text("mail")));
    EXPECT_FALSE(host.contains(text("settings content")));
}

TEST(Lists, RowsAreSeparatedAndSectionsShowTheirHeadersAboveTheirRows)
{
    std::vector<std::string> fruit = {"Apple", "Pear"};
    // Rows from a ForEach and a section with fixed rows are mixed in one list, so order and insets
    // are compared across both kinds.
    TestHost host(List({ForEach(
                            fruit, [](const std::string& name) { return name; },
                            [](const std::string& name) { return Text(name); }),
                        Section("Vegetables", {Text("Leek"), Text("Kale")})}),
                  {300, 400});
    Rect apple = host.find(text("Apple")).frame();
    Rect pear = host.find(text("Pear")).frame();
    Rect header = host.find(text("Vegetables")).frame();
    Rect leek = host.find(text("Leek")).frame();
    EXPECT_LT(apple.maxY(), pear.y);
    EXPECT_LT(pear.maxY(), header.y);
    EXPECT_LT(header.maxY(), leek.y);
    // Rows start at one leading inset, the list's own and the section's alike.
    EXPECT_DOUBLE_EQ(apple.x, leek.x);
    // A hairline between Apple and Pear, and between Leek and Kale, none after the last row.
    EXPECT_EQ(host.findAll(kind("Divider")).size(), 2u);
}

TEST(Lists, AClickChoosesATaggedRowAndTheArrowsMoveTheChoiceWhileTheListHasFocus)
{
    Tracked<std::optional<std::string>> chosen;
    std::vector<std::string> chats = {"Launch", "Report", "Review"};
    TestHost host(List(Binding<std::optional<std::string>>(chosen),
                       {Text("Recent"),
                        ForEach(
                            chats, [](const std::string& chat) { return chat; },
                            [](const std::string& chat) { return Text(chat).tag(chat); }),
                        Section("Archived", {Text("Ideas").tag("ideas")})}),
                  {300, 400});
    // A row without a tag cannot be chosen.
    host.find(text("Recent")).tap();
    // The tap lands on a row with nothing to write to the binding, so the choice stays empty.
    EXPECT_EQ(chosen.peek(), std::nullopt);

    host.find(text("Report")).tap();
    EXPECT_EQ(chosen.peek(), "Report");
    // The tap also gave focus to something in the host; the arrow keys below depend on that.
    ASSERT_NE(host.focused(), nullptr);

    // The steps build on each other: each starts from the row the one before it chose, beginning
    // at "Report". The repeated "ideas" and "Launch" are the presses at either end, which must
    // neither wrap around nor clear the choice.
    struct Step {
        Key key;
        std::string expected;
    };
    // Down runs on into the section's rows and stops at the last row; up stops at the first.
    for (const Step& step : {Step{Key::downArrow, "Review"}, Step{Key::downArrow, "ideas"},
                             Step{Key::downArrow, "ideas"}, Step{Key::upArrow, "Review"}, Step{Key::upArrow, "Report"},
                             Step{Key::upArrow, "Launch"}, Step{Key::upArrow, "Launch"}}) {
        host.press(step.key);
        EXPECT_EQ(chosen.peek(), step.expected);
    }

    // Without focus the arrows do not reach the list.
    host.graph().setFocus(nullptr);
    host.press(Key::downArrow);
    // The last step left "Launch" chosen. Had the key reached the list, the choice would now be
    // "Report".
    EXPECT_EQ(chosen.peek(), "Launch");
}

TEST(Lists, TheMenuKeyOpensTheContextMenuOfTheChosenRow)
{
    std::vector<std::string> deleted;
    Tracked<std::optional<std::string>> chosen;
    // The button's closure copies the name, since it runs after this call has returned, but refers
    // to the vector, which is declared before the host and so outlives it.
    auto row = [&deleted](const std::string& name) {
        return Text(name)
            .contextMenu({Button("Delete " + name, [&deleted, name] { deleted.push_back(name); })})
            .tag(name);
    };
    TestHost host(List(Binding<std::optional<std::string>>(chosen), {row("first"), row("second")}), {300, 300});
    host.find(text("first")).tap();
    // Moves the choice from "first" to "second" by key, so the menu must follow the current choice
    // and not the row that was last clicked.
    host.press(Key::downArrow);
    host.press(Key::menu);
    EXPECT_TRUE(host.contains(text("Delete second")));
    EXPECT_FALSE(host.contains(text("Delete first")));
    // Return runs the open menu's only item with no arrow key needed first. The row's choice must
    // survive the menu.
    host.press(Key::returnKey);
    EXPECT_EQ(deleted, std::vector<std::string>{"second"});
    EXPECT_EQ(chosen.peek(), "second");
}

TEST(Lists, TheChosenRowIsFilledWithTheAccentAndItsTextTurnsWhite)
{
    Tracked<std::optional<std::string>> chosen(std::optional<std::string>("b"));
    // Pure red as the tint makes the filled row easy to tell from the white list and from white
    // text.
    TestHost host(List(Binding<std::optional<std::string>>(chosen), {Text("Alpha").tag("a"), Text("Beta").tag("b")})
                      .tint(Color::rgb(1, 0, 0)),
                  {200, 200});
    // The host's scale is left alone here, and the reads below treat one point as one pixel.
    QImage image = host.render();
    auto colourAt = [&](Point point) { return tarvik::testing::pixelAt(image, point.x, point.y, 1); };
    Rect beta = host.find(text("Beta")).frame();
    Rect alpha = host.find(text("Alpha")).frame();
    // Beside the chosen row's text: the tint; beside the other's: the list's white.
    EXPECT_EQ(colourAt({beta.maxX() + 20, beta.midY()}), QColor(255, 0, 0));
    EXPECT_EQ(colourAt({alpha.maxX() + 20, alpha.midY()}), QColor(255, 255, 255));
    // The chosen row's text is drawn in white on the tint: no dark ink in it.
    bool darkInk = false;
    // The limit of 100 lets the tint pass: pure red has a lightness of about 127, and its blends
    // with white are lighter still. Dark text would fall below it.
    for (int x = int(beta.x); x < int(beta.maxX()); ++x)
        for (int y = int(beta.y); y < int(beta.maxY()); ++y)
            darkInk = darkInk || image.pixelColor(x, y).lightness() < 100;
    EXPECT_FALSE(darkInk);
}

TEST(Lists, FormSectionsAreCardsWithHeaderAboveAndFooterBelow)
{
    bool on = false;
    // The toggle reads and writes the local variable through two closures that refer to it, so the
    // variable is declared before the host that keeps them.
    TestHost host(Form({Section("General",
                                {Toggle("Sounds", Binding<bool>([&] { return on; }, [&](bool value) { on = value; })),
                                 Text("Version 1")},
                                "Shown in every window.")}),
                  {400, 300});
    Rect header = host.find(text("General")).frame();
    Rect sounds = host.find(text("Sounds")).frame();
    Rect footer = host.find(text("Shown in every window.")).frame();
    EXPECT_LT(header.maxY(), sounds.y);
    EXPECT_LT(host.find(text("Version 1")).frame().maxY(), footer.y);
    host.find(text("Sounds")).tap();
    EXPECT_TRUE(on);
}

TEST(Lists, DisclosureGroupShowsItsContentOnlyWhileExpanded)
{
    // No binding is given, so the group keeps track of its expansion itself and starts collapsed.
    TestHost host(DisclosureGroup("Advanced", Text("hidden setting")));
    EXPECT_FALSE(host.contains(text("hidden setting")));
    EXPECT_EQ(host.find(label("Advanced")).accessibility().value, "collapsed");
    host.find(text("Advanced")).tap();
    EXPECT_TRUE(host.contains(text("hidden setting")));
    // The content is indented under the label's title, past the disclosure mark.
    EXPECT_DOUBLE_EQ(host.find(text("hidden setting")).frame().x, host.find(text("Advanced")).frame().x);
    // The element labelled "Advanced" begins further left than the title's text, as it takes in
    // the disclosure mark as well.
    EXPECT_GT(host.find(text("hidden setting")).frame().x, host.find(label("Advanced")).frame().x);
    host.find(text("Advanced")).tap();
    EXPECT_FALSE(host.contains(text("hidden setting")));

    bool expanded = true;
    // With a binding the group follows the outside value: it opens at once because that is true,
    // and a tap writes false back.
    TestHost bound(DisclosureGroup(
        "Bound", Binding<bool>([&] { return expanded; }, [&](bool value) { expanded = value; }), Text("inside")));
    EXPECT_TRUE(bound.contains(text("inside")));
    bound.find(text("Bound")).tap();
    EXPECT_FALSE(expanded);
}

TEST(Navigation, SampleScreenRendersAtScaleTwo)
{
    // Constant bindings fix the picture without any taps: the Settings tab is selected, and the
    // path already holds one value, so the form is pushed over the stack's root.
    auto screen =
        TabView(Binding<std::string>::constant("settings"),
                {Tab{"Inbox", "tray", "inbox", Text("inbox")},
                 Tab{"Settings", "gearshape", "settings",
                     NavigationStack(
                         Binding<std::vector<std::string>>::constant({"general"}), Text("settings"),
                         [](const std::string&) -> View {
                             return Form(
                                        {Section("General",
                                                 {Toggle("Sounds", Binding<bool>::constant(true)), Text("Version 1.0")},
                                                 "Applies to every window."),
                                         Section("Details", {DisclosureGroup("Advanced", Binding<bool>::constant(true),
                                                                             Text("Cache size: 120 MB"))})})
                                 .navigationTitle("General");
                         })}})
            .background(Color::white);
    TestHost host(screen, {420, 360});
    // The render is made at scale 2, after which writeRender() puts the host's own scale back.
    tarvik::testing::writeRender(host, "navigation");
    // The chosen tab's pushed screen, whole, under the tab bar.
    tarvik::testing::expectTextsDrawn(host, {"Inbox", "Settings", "Sounds", "Version 1.0", "Applies to every window.",
                                             "Advanced", "Cache size: 120 MB"});
    EXPECT_FALSE(host.contains(text("settings"))) << "the stack's root is covered by the pushed screen";
}

TEST(Lists, SampleListRendersAtScaleTwo)
{
    std::vector<std::string> chats = {"Planning the launch", "Weekly report", "Design review"};
    // The constant choice equals the tag of the second chat, so that row is drawn filled. The
    // archived rows have no tags.
    auto screen = List(Binding<std::optional<std::string>>::constant("Weekly report"),
                       {ForEach(
                            chats, [](const std::string& chat) { return chat; },
                            [](const std::string& chat) { return Label(chat, "bubble.left").tag(chat); }),
                        Section("Archived", {Text("Old ideas"), Text("Travel notes")})});
    TestHost host(screen, {300, 260});
    tarvik::testing::writeRender(host, "list");
    tarvik::testing::expectTextsDrawn(
        host, {"Planning the launch", "Weekly report", "Design review", "Archived", "Old ideas", "Travel notes"});
    // The chosen row is filled, the others are not.
    host.setScale(2);
    // Both helpers above restored the earlier scale, so it is set again for this render and must
    // match the 2 given to pixelAt().
    const QImage image = host.render();
    const Rect chosen = host.find(text("Weekly report")).frame(), other = host.find(text("Design review")).frame();
    EXPECT_NE(tarvik::testing::pixelAt(image, chosen.maxX() + 8, chosen.midY(), 2),
              tarvik::testing::pixelAt(image, other.maxX() + 8, other.midY(), 2));
}
