/*
 * Drives sheets, popovers, alerts and an open panel through a TestHost with taps, keys and drags,
 * and checks both what is shown and what is written back. A presentation hangs on a binding:
 * setting the flag or item brings it up, and dismissing it clears that same value. Small scenes
 * keep these values in `ctx.state` or in a Tracked model, and several print them as text so that a
 * test can read them from the screen. The later tests measure where a sheet rests, drag it and
 * sample rendered pixels.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// The item behind a `sheet<Page>`: an empty optional means no sheet, and `id` tells one page's
// sheet from another's.
struct Page {
    std::string id;
};

// Holds one of each presentation, so a test can open any of them and read all four states from a
// single text. The log belongs to the test and has to outlive the host, because the alert's
// actions write to it.
struct Screen {
    std::vector<std::string>* log;
    View body(ViewContext& ctx) const
    {
        // The state handles are captured by value in the closures below, which run after this body
        // has returned; setting one changes the stored state that the next body reads.
        auto sheet = ctx.state<bool>("sheet", false);
        auto popover = ctx.state<bool>("popover", false);
        auto alert = ctx.state<bool>("alert", false);
        auto page = ctx.state<std::optional<Page>>("page", std::nullopt);
        // A copy of the pointer, so that the alert's actions hold the log and not `this`.
        auto* out = log;
        return VStack({Button("Open sheet", [sheet] { sheet.set(true); }),
                       Button("Open popover", [popover] { popover.set(true); })
                           .popover(popover, [] { return Text("Popover body").padding(); }),
                       Button("Ask", [alert] { alert.set(true); }), Button("Page a", [page] { page.set(Page{"a"}); }),
                       Button("Page b", [page] { page.set(Page{"b"}); }),
                       Text(std::string("flags ") + (sheet.get() ? "S" : "-") + (popover.get() ? "P" : "-") +
                            (alert.get() ? "A" : "-") + (page.get() ? page.get()->id : "-"))})
            .frame({.width = 600, .height = 400})
            .sheet(sheet,
                   [sheet] {
                       return VStack({Text("Sheet body"), Button("Done", [sheet] { sheet.set(false); })}).padding();
                   })
            .sheet<Page>(
                page, [](const Page& p) { return p.id; },
                [](const Page& p) -> View {
                    // A view with state of its own, so that a test can tell whether a reopened
                    // sheet is a new presentation: the count survives taps but has to be 0 again
                    // after closing and reopening.
                    struct PageView {
                        std::string id;
                        View body(ViewContext& ctx) const
                        {
                            auto visits = ctx.state<int>("visits", 0);
                            return Button([visits] { visits.set(visits.get() + 1); },
                                          Text("page " + id + " " + std::to_string(visits.get())));
                        }
                    };
                    return PageView{p.id};
                })
            .alert("Run this on this computer?", alert,
                   {AlertButton{"Run it", ButtonRole::none, [out] { out->push_back("yes"); }},
                    AlertButton{"Don't", ButtonRole::cancel, [out] { out->push_back("no"); }}},
                   "reason\n\ncommand");
    }
};

} // namespace

TEST(Presentation, SheetsShowWhileTheirFlagIsSetAndEscapeWritesItBack)
{
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Open sheet")).tap();
    EXPECT_TRUE(host.contains(text("Sheet body")));
    EXPECT_TRUE(host.contains(text("flags S---")));
    host.tap({5, 5}); // sheets are modal: the click behind does nothing
    EXPECT_TRUE(host.contains(text("Sheet body")));
    host.press(Key::escape);
    EXPECT_FALSE(host.contains(text("Sheet body")));
    // The content vanishing is not enough: the flag has to be cleared as well, or the state would
    // still say the sheet is open.
    EXPECT_TRUE(host.contains(text("flags ----")));
}

// A model's flag that the presenting view's own body never reads: the presentation alone
// depends on it, and must still follow it both ways.
TEST(Presentation, FollowModelFlagsThatOnlyThePresentationReads)
{
    // The flags live outside the view tree, so the test can change them without going through a
    // button.
    struct Model {
        Tracked<bool> sheet{false};
        Tracked<bool> popover{false};
        Tracked<std::optional<Page>> page{std::nullopt};
    };
    struct Window {
        Model* model;
        View body(ViewContext&) const
        {
            // The closures take the model pointer by value; the model is declared before the host
            // in each round and so outlives them.
            Model* m = model;
            return VStack({Text("Window"),
                           Text("anchor").popover(Binding<bool>(m->popover), [] { return Text("Popover body"); })})
                .frame({.width = 600, .height = 400})
                .sheet(Binding<bool>(m->sheet),
                       [m] { return Button("Close sheet", [m] { m->sheet.set(false); }).padding(); })
                .sheet<Page>(
                    Binding<std::optional<Page>>(m->page), [](const Page& page) { return page.id; },
                    [m](const Page&) -> View {
                        return Button("Close page", [m] { m->page.set(std::nullopt); }).padding();
                    });
        }
    };
    // One way to open a presentation paired with one way to close it; `content` is a text that is
    // on the screen just while it is open.
    struct Case {
        const char* name;
        std::function<void(Model&, bool)> show;
        const char* content;
        std::function<void(TestHost&, Model&)> close;
    };
    const auto escape = [](TestHost& host, Model&) { host.press(Key::escape); };
    const std::vector<Case> cases = {
        {"sheet, closed by its button", [](Model& m, bool on) { m.sheet.set(on); }, "Close sheet",
         [](TestHost& host, Model&) { host.find(text("Close sheet")).tap(); }},
        {"sheet, closed by Escape", [](Model& m, bool on) { m.sheet.set(on); }, "Close sheet", escape},
        {"item sheet, closed by its button",
         [](Model& m, bool on) { m.page.set(on ? std::optional<Page>(Page{"a"}) : std::nullopt); }, "Close page",
         [](TestHost& host, Model&) { host.find(text("Close page")).tap(); }},
        {"item sheet, closed by Escape",
         [](Model& m, bool on) { m.page.set(on ? std::optional<Page>(Page{"a"}) : std::nullopt); }, "Close page",
         escape},
        {"popover, closed by the model", [](Model& m, bool on) { m.popover.set(on); }, "Popover body",
         [](TestHost&, Model& m) { m.popover.set(false); }},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // A new model and host for each case, so that no flag left set by one case can open
        // something in the next.
        Model model;
        TestHost host(Window{&model}, {600, 400});
        example.show(model, true);
        // The model was changed directly and not through the host, so a frame is run before the
        // screen is looked at.
        host.frame();
        EXPECT_TRUE(host.contains(text(example.content)));
        example.close(host, model);
        host.frame();
        EXPECT_FALSE(host.contains(text(example.content)));
        // `peek` reads the flags from outside a body. An optional page counts as true while it
        // holds a value, so this demands that all three are cleared, whichever way the
        // presentation was closed.
        EXPECT_FALSE(model.sheet.peek() || model.popover.peek() || model.page.peek());
        // Catches a presentation that closed on the screen but did not notice its flag going
        // false, and so would miss the next change to true.
        example.show(model, true); // and it opens again
        host.frame();
        EXPECT_TRUE(host.contains(text(example.content)));
    }
}

TEST(Presentation, ItemSheetsAreIdentifiedByTheirItem)
{
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Page a")).tap();
    // The sheet's content is itself a button labelled with the count, so this tap raises `visits`
    // from 0 to 1 in the state of this one presentation.
    host.find(text("page a 0")).tap();
    EXPECT_TRUE(host.contains(text("page a 1")));
    host.press(Key::escape);
    EXPECT_TRUE(host.contains(text("flags ----")));
    host.find(text("Page a")).tap();
    EXPECT_TRUE(host.contains(text("page a 0"))); // a new presentation starts fresh
    host.press(Key::escape);
    host.find(text("Page b")).tap();
    EXPECT_TRUE(host.contains(text("page b 0")));
}

TEST(Presentation, PopoversCloseOnAnOutsideClickAndClearTheirFlag)
{
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Open popover")).tap();
    // Both frames are read while the popover is open, since its body can no longer be found once
    // it has closed.
    Rect anchor = host.find(text("Open popover")).frame();
    Rect body = host.find(text("Popover body")).frame();
    EXPECT_GE(body.y, anchor.maxY()); // hangs below its anchor
    // A point near the bottom right corner of the 600 by 400 scene, away from the button and its
    // popover.
    host.tap({590, 390});
    EXPECT_FALSE(host.contains(text("Popover body")));
    EXPECT_TRUE(host.contains(text("flags ----")));
}

TEST(Presentation, AlertDismissedOtherThanByAButtonCountsAsCancel)
{
    std::vector<std::string> log;
    TestHost host(Screen{&log}, {600, 400});
    host.find(text("Ask")).tap();
    EXPECT_TRUE(host.contains(text("reason\n\ncommand")));
    // The first round ends through a button and logs "yes". The second ends through Escape, which
    // runs the cancel button's action, so "no" follows.
    host.find(text("Run it")).tap();
    host.find(text("Ask")).tap();
    host.press(Key::escape);
    EXPECT_EQ(log, (std::vector<std::string>{"yes", "no"}));
    EXPECT_TRUE(host.contains(text("flags ----")));
}

// An alert that asks for a name; the log records what each way out did with the typed text.
struct NamingAlert {
    std::vector<std::string>* log;
    View body(ViewContext& ctx) const
    {
        auto shown = ctx.state<bool>("shown", false);
        // Bound to the alert's text field and also printed by the view beneath, so typing shows up
        // there at once. It is not reset when the alert closes.
        auto name = ctx.state<std::string>("name");
        auto* out = log;
        // The actions call `name.get()` when they run, not when the body is built, so they log the
        // text as it stands at that moment.
        return VStack({Button("Name it", [shown] { shown.set(true); }), Text("name " + name.get())})
            .alert("Name the branch", shown, AlertTextField{"Branch name", name},
                   {AlertButton{"Cancel", ButtonRole::cancel, [out, name] { out->push_back("cancel " + name.get()); }},
                    AlertButton{"Create", ButtonRole::none, [out, name] { out->push_back("create " + name.get()); }}},
                   "Letters and dashes.");
    }
};

TEST(Presentation, AlertWithATextFieldTakesTypingAndAnswersReturnAndEscape)
{
    std::vector<std::string> log;
    TestHost host(NamingAlert{&log}, {600, 400});
    host.find(text("Name it")).tap();
    ASSERT_TRUE(host.contains(label("Branch name")));
    // The field has the focus as soon as the alert is up, and the field sits above the buttons.
    host.type("fix-login");
    // The field's lower edge has to lie above the upper edge of the button.
    EXPECT_LT(host.find(label("Branch name")).frame().maxY(), host.find(text("Create")).frame().y);
    EXPECT_TRUE(host.contains(text("name fix-login")));
    // Return presses the first button that is not the cancel button, and closes the alert.
    host.press(Key::returnKey);
    EXPECT_FALSE(host.contains(label("Branch name")));
    host.find(text("Name it")).tap();
    // The name kept its text from the first round and typing goes on at its end, so the field now
    // holds "fix-login-2", which is what the cancel action logs.
    host.type("-2");
    host.press(Key::escape);
    EXPECT_FALSE(host.contains(label("Branch name")));
    EXPECT_EQ(log, (std::vector<std::string>{"create fix-login", "cancel fix-login-2"}));
    // The alert is modal: a click beside it reaches nothing beneath.
    host.find(text("Name it")).tap();
    host.tap({20, 20});
    EXPECT_TRUE(host.contains(label("Branch name")));
}

TEST(Presentation, FocusStateFollowsTheFocusedField)
{
    struct Form {
        View body(ViewContext& ctx) const
        {
            auto first = ctx.state<std::string>("first");
            auto second = ctx.state<std::string>("second");
            // Works both ways: setting it moves the focus to the second field, and moving the
            // focus to another field sets it back to false.
            auto focused = ctx.state<bool>("focused", false);
            return VStack({TextField("First", first).id("first"),
                           TextField("Second", second).focused(focused).id("second"),
                           Text(focused.get() ? "second focused" : "second not focused"),
                           Button("Focus", [focused] { focused.set(true); })});
        }
    };
    TestHost host(Form{});
    EXPECT_TRUE(host.contains(text("second not focused")));
    host.find(text("Focus")).tap();
    EXPECT_TRUE(host.contains(text("second focused")));
    // Typed without tapping a field first, so the letter arrives in the second one only if the
    // flag really moved the keyboard focus.
    host.type("x");
    EXPECT_EQ(host.find(label("Second")).text(), "x");
    host.find(label("First")).tap();
    EXPECT_TRUE(host.contains(text("second not focused")));
}

TEST(Presentation, OpenPanelsComeFromTheHost)
{
    struct Chooser {
        View body(ViewContext& ctx) const
        {
            auto chosen = ctx.state<std::string>("chosen", "none");
            auto panel = ctx.env<OpenPanelKey>();
            return VStack({Button("Choose",
                                  [panel, chosen] {
                                      // The environment's panel is a function that may be empty,
                                      // and calling an empty `std::function` throws.
                                      if (!panel)
                                          return;
                                      OpenPanelOptions options;
                                      options.canChooseFiles = false;
                                      options.canChooseDirectories = true;
                                      // Without a result, or with an empty list, the earlier
                                      // choice stays; otherwise the first path is taken.
                                      if (auto paths = panel(options); paths && !paths->empty())
                                          chosen.set(paths->front());
                                  }),
                           Text(chosen.get())});
        }
    };
    bool askedForFolders = false;
    // Stands in for the system's dialog: it notes whether folders alone were asked for and answers
    // at once with a fixed path. It writes to a local by reference, so that local has to outlive
    // the host.
    auto env = EnvironmentValues().with<OpenPanelKey>(
        [&](const OpenPanelOptions& o) -> std::optional<std::vector<std::string>> {
            askedForFolders = o.canChooseDirectories && !o.canChooseFiles;
            return std::vector<std::string>{"/tmp/project"};
        });
    TestHost host(Chooser{}, {300, 200}, env);
    host.find(text("Choose")).tap();
    EXPECT_TRUE(askedForFolders);
    EXPECT_TRUE(host.contains(text("/tmp/project")));
}

namespace {

// A blue scene that presents `sheet` as soon as it appears; `detents` shows what the content asks.
struct SheetScene {
    // Builds the sheet's content from the scene's detent binding. A test that wants no selection
    // ignores the argument, and the sheet then has nothing to write to.
    std::function<View(Binding<PresentationDetent>)> sheet;
    View body(ViewContext& ctx) const
    {
        // Starts out true, so the sheet is up from the first layout without a tap.
        auto shown = ctx.state<bool>("shown", true);
        auto detent = ctx.state<PresentationDetent>("detent", PresentationDetent::medium());
        auto content = sheet;
        return View(Color::blue).sheet(shown, [content, detent] { return content(detent); });
    }
};

View fillingSheet(View content)
{
    // Stretches the content over the whole sheet, so that the frame found under "sheet" is the
    // sheet's own and not just that of a small text in it.
    return content.frame({.maxWidth = infinity, .maxHeight = infinity}).id("sheet");
}

} // namespace

TEST(Presentation, SheetWithDetentsRestsOnTheBottomEdgeAtTheFirstDetent)
{
    // The scene is 620 high; at its largest a sheet leaves 20 points above it.
    struct Case {
        PresentationDetent detent;
        double height;
    };
    // Shares are taken of the largest height, 620 - 20 = 600: medium is 300 and a fraction of 0.25
    // is 150. A fixed height is used as it is up to that limit, so 900 comes down to 600.
    const Case cases[] = {
        {PresentationDetent::medium(), 300},       {PresentationDetent::large(), 600},
        {PresentationDetent::fraction(0.25), 150}, {PresentationDetent::height(200), 200},
        {PresentationDetent::height(900), 600},
    };
    for (const auto& c : cases) {
        TestHost host(
            SheetScene{[c](Binding<PresentationDetent>) {
                return fillingSheet(Text("body")).presentationDetents({c.detent, PresentationDetent::large()});
            }},
            {400, 620});
        const Rect sheet = host.find(id("sheet")).frame();
        // The sheet spans the full width and ends at 620, so its top is what remains: a height of
        // 300 starts at y 320.
        EXPECT_EQ(sheet, (Rect{0, 620 - c.height, 400, c.height})) << c.height;
    }
}

TEST(Presentation, DraggingTheTopEdgeSettlesAtTheNearestDetentAndWritesTheSelection)
{
    TestHost host(SheetScene{[](Binding<PresentationDetent> detent) {
                      const bool large = detent.get() == PresentationDetent::large();
                      return fillingSheet(Text(large ? "large" : "medium"))
                          .presentationDetents({PresentationDetent::medium(), PresentationDetent::large()}, detent);
                  }},
                  {400, 620});
    EXPECT_EQ(host.find(id("sheet")).frame().y, 320); // the selection starts at medium
    // The press is 5 points below the sheet's top at 320, and that distance is kept during the
    // drag: with the pointer at 100 the top is at 95. The sheet is then 525 high, 75 short of
    // large (600) but 225 above medium (300), so it settles at large, with its top at 20.
    host.pointerDown({200, 325});
    host.hover({200, 100});
    EXPECT_EQ(host.find(id("sheet")).frame().y, 95); // follows the pointer while dragged
    host.pointerUp({200, 100});
    EXPECT_EQ(host.find(id("sheet")).frame().y, 20);
    // The content picks its word from the binding, so "large" shows that the drag wrote the
    // selection.
    EXPECT_TRUE(host.contains(text("large")));
    // Let go nearer medium, it goes back there; a press below the top edge drags nothing.
    host.pointerDown({200, 25});
    // Held 5 below the top again, the sheet has its top at 245 and is 375 high: 75 from medium,
    // 225 from large.
    host.hover({200, 250});
    host.pointerUp({200, 250});
    EXPECT_TRUE(host.contains(text("medium")));
    // 80 points below the top edge at 320, outside the part that can be dragged.
    host.pointerDown({200, 400});
    host.hover({200, 100});
    host.pointerUp({200, 100});
    EXPECT_EQ(host.find(id("sheet")).frame().y, 320);
}

TEST(Presentation, WithoutASelectionADraggedSheetKeepsItsDetent)
{
    TestHost host(SheetScene{[](Binding<PresentationDetent>) {
                      return fillingSheet(Text("body"))
                          .presentationDetents({PresentationDetent::height(100), PresentationDetent::large()});
                  }},
                  {400, 620});
    // A height of 100 puts the top at 520, so this press is again 5 below the edge. Let go with
    // the top at 95, the sheet is 525 high, much nearer 600 than 100, and rests there although no
    // binding holds the choice.
    host.pointerDown({200, 525});
    host.hover({200, 100});
    host.pointerUp({200, 100});
    EXPECT_EQ(host.find(id("sheet")).frame().y, 20);
}

namespace {

// Draws a new scene for each call and reads one pixel of it. The point goes to the image unscaled,
// so it means the same place as in the layout only at a scale of one.
QColor sheetPixel(View content, Point at, Size size = {400, 620})
{
    TestHost host(SheetScene{[content](Binding<PresentationDetent>) { return content; }}, size);
    return host.render().pixelColor(int(at.x), int(at.y));
}

} // namespace

TEST(Presentation, BackgroundAndCornerRadiusOfASheet)
{
    const View medium = fillingSheet(Color::clear).presentationDetents({PresentationDetent::medium()});
    // Behind the sheet the scene is dimmed; outside the sheet's own pixels that is what shows.
    const QColor behind = sheetPixel(medium, {200, 100});
    EXPECT_NE(behind, QColor(Qt::blue));
    EXPECT_EQ(sheetPixel(medium, {200, 400}), QColor(250, 250, 250)); // the host's own background
    // With a clear background and clear content the dimmed scene shows through, so the pixel
    // equals the one taken above the sheet.
    EXPECT_EQ(sheetPixel(medium.presentationBackground(Color::clear), {200, 400}), behind);
    EXPECT_EQ(sheetPixel(medium.presentationBackground(Color::green), {200, 400}), QColor(Qt::green));

    // The radius clips the content as well; the bottom corners on the window's edge stay square.
    const View red =
        fillingSheet(Color::red).presentationDetents({PresentationDetent::medium()}).presentationCornerRadius(40);
    // The corner's arc has its centre at (40, 360). This point is about 51 away from it, more than
    // the radius of 40, so the red is cut off; (40, 324) is 36 away and stays red. (1, 618) would
    // be cut off as well if the bottom corners were rounded.
    EXPECT_EQ(sheetPixel(red, {4, 324}), behind);
    EXPECT_EQ(sheetPixel(red, {40, 324}), QColor(Qt::red));
    EXPECT_EQ(sheetPixel(red, {1, 618}), QColor(Qt::red));
}

TEST(Presentation, DragIndicatorShowsAtTheTopCentreWhenAsked)
{
    struct Case {
        std::vector<PresentationDetent> detents;
        Visibility visibility;
        bool shown;
    };
    const std::vector<PresentationDetent> one{PresentationDetent::medium()};
    const std::vector<PresentationDetent> two{PresentationDetent::medium(), PresentationDetent::large()};
    // Left to itself, the indicator shows when there is more than one detent to drag between; an
    // explicit visibility overrides that in both directions.
    const Case cases[] = {
        {one, Visibility::automatic, false},
        {two, Visibility::automatic, true},
        {one, Visibility::visible, true},
        {two, Visibility::hidden, false},
    };
    for (const auto& c : cases) {
        const View sheet =
            fillingSheet(Color::white).presentationDetents(c.detents).presentationDragIndicator(c.visibility);
        // The middle of the 400 wide sheet, 7 points below its top at 320. The sheet is plain
        // white, so another colour there can only be the indicator.
        const QColor grabber = sheetPixel(sheet, {200, 327});
        EXPECT_EQ(grabber != QColor(Qt::white), c.shown) << int(c.visibility) << " " << c.detents.size();
    }
}

// A window may set its scheme below the root, as the application does from the person's theme: a
// popover's and a menu's surface follow the scheme their content is drawn in, or light text would
// stand on a light surface.
TEST(Presentation, PopoverAndMenuSurfacesFollowTheSchemeSetBelowTheRoot)
{
    struct Case {
        const char* name;
        // Takes the flag that opens the popover; the menu ignores it, because it opens by a tap on
        // its own label.
        std::function<View(Binding<bool>)> anchor;
        const char* opener;
    };
    const Case cases[] = {
        {"popover",
         [](Binding<bool> open) {
             return Button("Open", [open] { open.set(true); }).popover(open, [] { return Text("Inside").padding(30); });
         },
         "Open"},
        {"menu", [](Binding<bool>) { return Menu(Text("Choose"), {Button("Inside", [] {})}); }, "Choose"},
    };
    for (const auto& entry : cases) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(std::string(entry.name) + (scheme == ColorScheme::dark ? " dark" : " light"));
            Tracked<bool> open{false};
            // The root is given the light scheme and the tested one is set on the content alone.
            // In the dark round, a surface that followed the root would come out light and fail.
            TestHost host(VStack({entry.anchor(Binding<bool>(open)), Spacer()})
                              .frame({.width = 400, .height = 400})
                              .environment<ColorSchemeKey>(scheme),
                          {400, 400}, EnvironmentValues().with<ColorSchemeKey>(ColorScheme::light));
            host.find(text(entry.opener)).tap();
            // Beside the entry's text, inside its surface.
            const Rect inside = host.find(text("Inside")).frame();
            // The popover's padding of 30 keeps a point 3 to the right of the text on the surface,
            // clear of the letters.
            const QColor surface = host.render().pixelColor(int(inside.maxX() + 3), int(inside.midY()));
            // Lightness runs from 0 to 255, so the middle separates a dark surface from a light
            // one without fixing the exact colour.
            EXPECT_EQ(surface.lightness() < 128, scheme == ColorScheme::dark) << surface.name().toStdString();
        }
    }
}
