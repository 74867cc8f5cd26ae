/*
 * Drives small view scenes the way a person at a desktop would and checks what they cause. Most
 * tests build a scene whose button actions append to a local log, send keys or clicks through
 * TestHost, then compare the log and the texts on show. The actions capture those locals by
 * reference, so the locals are declared before the host and outlive it. The address tests start
 * real child processes from scripts in a temporary folder, and the window tests read Qt flags or
 * replace the process-wide file panels, which have to be put back afterwards.
 */
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/UrlOpener.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/WindowHost.hpp"

#include "PixelTesting.hpp"
#include "Support/FolderEvents.hpp"

#include <QImage>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvik::views;

// No view is clicked or tabbed to before the key press, so a logged action shows that the shortcut
// was found without any focus to lead to it. Each case gets its own log and host, which keeps one
// case's presses out of the next.
TEST(KeyboardShortcut, PerformsTheActionOfTheViewThatMatchesFromAnywhere)
{
    // `characters` counts only when `key` is Key::character. `expected` is the whole log, so an
    // empty list demands that no button acted at all.
    struct Case {
        const char* name;
        std::string characters;
        Key key;
        KeyModifiers modifiers;
        std::vector<std::string> expected;
    };
    // The second case sends "N" while both shortcuts are declared with "n". It must log "new
    // window" alone, so the letter's case is ignored and the modifiers have to match exactly:
    // shift and command together must not also trigger the command-only button.
    const Case cases[] = {
        {"command-N", "n", Key::character, {.command = true}, {"new"}},
        {"shifted letter is another shortcut", "N", Key::character, {.shift = true, .command = true}, {"new window"}},
        {"without the modifier nothing happens", "n", Key::character, {}, {}},
        {"return is the default action", "", Key::returnKey, {}, {"save"}},
        {"a disabled button's shortcut is inert", "d", Key::character, {.command = true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // The action runs long after this helper has returned, so `name` is captured by value. The
        // pointer stays good because the callers pass string literals.
        auto button = [&log](const char* title, const char* name) {
            return Button(title, [&log, name] { log.push_back(name); });
        };
        TestHost host(VStack({
                          button("New", "new").keyboardShortcut(KeyboardShortcut("n")),
                          button("New Window", "new window")
                              .keyboardShortcut(KeyboardShortcut("n", {.shift = true, .command = true})),
                          button("Save", "save").keyboardShortcut(KeyboardShortcut::defaultAction()),
                          button("Delete", "delete").keyboardShortcut(KeyboardShortcut("d")).disabled(true),
                      }),
                      {300, 300});
        // Named keys such as Return have no characters to send, so they go through the other form
        // of press().
        if (c.key == Key::character)
            host.press(c.characters, c.modifiers);
        else
            host.press(c.key, c.modifiers);
        EXPECT_EQ(log, c.expected);
    }
}

TEST(KeyboardShortcut, ASheetInFrontKeepsTheWindowsShortcutsFromActing)
{
    int saved = 0;
    // Starts as true, so the sheet is already up when the key is pressed.
    bool sheet = true;
    // The sheet is attached to the very button that owns the shortcut. The button therefore stays
    // in the tree behind the sheet, and a search that ignored the sheet would find it and raise
    // `saved` to 1.
    TestHost host(Button("Save", [&] { ++saved; })
                      .keyboardShortcut(KeyboardShortcut("s"))
                      .sheet(Binding<bool>([&] { return sheet; }, [&](bool v) { sheet = v; }),
                             [] { return Text("Sheet").padding(); }),
                  {300, 300});
    host.press("s", {.command = true});
    EXPECT_EQ(saved, 0);
}

TEST(ContextMenu, ASecondaryClickOpensTheMenuWhereTheClickWasAndAChoiceClosesIt)
{
    std::vector<std::string> log;
    TestHost host(VStack({Text("Chat one")
                              .padding(20)
                              .contextMenu({Button("Rename", [&] { log.push_back("rename"); }), Divider(),
                                            Button("Delete", [&] { log.push_back("delete"); })}),
                          Text("Elsewhere")}),
                  {400, 300});
    EXPECT_FALSE(host.contains(text("Rename")));
    // This is the frame of the text itself, without the 20 points of padding around it, so the
    // click below lands on the text.
    Rect row = host.find(text("Chat one")).frame();
    host.secondaryClick({row.x + 10, row.y + 5});
    // Stops the test here if the menu did not open, since the lookups that follow need its items.
    ASSERT_TRUE(host.contains(text("Rename")));
    Rect rename = host.find(text("Rename")).frame();
    EXPECT_NEAR(rename.x, row.x + 10, 10); // hangs from the click, not from the row's corner
    host.find(text("Delete")).tap();
    EXPECT_EQ(log, (std::vector<std::string>{"delete"}));
    EXPECT_FALSE(host.contains(text("Rename")));

    // A secondary click on a view without a menu opens nothing.
    Rect elsewhere = host.find(text("Elsewhere")).frame();
    host.secondaryClick({elsewhere.midX(), elsewhere.midY()});
    EXPECT_FALSE(host.contains(text("Rename")));
}

TEST(ContextMenu, ItemsMadeOnDemandAreMadeOnlyWhenTheMenuOpensFromWhatHoldsThen)
{
    std::vector<std::string> folders{"Work"};
    std::vector<std::string> log;
    // Counts calls of the item builder. The test asks for zero before opening and more than zero
    // after, so the builder may run more than once for one opening.
    int made = 0;
    TestHost host(VStack({Text("Chat one").padding(20).focusable().contextMenu([&] {
                              ++made;
                              std::vector<View> items;
                              // Each action copies its folder name, because the loop variable is
                              // gone, and the list may have changed, by the time an item is
                              // chosen.
                              for (const std::string& folder : folders)
                                  items.push_back(Button(folder, [&log, folder] { log.push_back(folder); }));
                              return items;
                          }),
                          Text("Elsewhere")}),
                  {400, 300});
    // A full frame comes first, so a builder that ran during building or layout would already show
    // in the count.
    host.frame();
    EXPECT_EQ(made, 0);

    // The items are those of the moment the menu opens, and choosing one acts and closes it.
    folders.push_back("Home");
    Rect row = host.find(text("Chat one")).frame();
    host.secondaryClick({row.x + 10, row.y + 5});
    EXPECT_GT(made, 0);
    ASSERT_TRUE(host.contains(text("Home")));
    host.find(text("Home")).tap();
    EXPECT_EQ(log, (std::vector<std::string>{"Home"}));
    EXPECT_FALSE(host.contains(text("Work")));

    // The keyboard opens and works it the same way.
    host.press(Key::tab);
    host.press(Key::menu);
    // Return without an arrow key takes the first item. The list is now Work, Home, so "Work"
    // joins the log, though the mouse chose Home before.
    host.press(Key::returnKey);
    EXPECT_EQ(log, (std::vector<std::string>{"Home", "Work"}));
}

TEST(ContextMenu, TheMenuKeyOrShiftF10OpensTheFocusedViewsMenuWhichTheKeyboardWorks)
{
    std::vector<std::string> log;
    // Several hosts below need the same scene, so it is made anew for each. They share one log,
    // which is still empty after the loop because the loop chooses no item.
    auto scene = [&] {
        return VStack({Text("Chat one")
                           .padding(20)
                           .focusable()
                           .contextMenu({Button("Rename", [&] { log.push_back("rename"); }), Divider(),
                                         Button("Delete", [&] { log.push_back("delete"); })}),
                       Text("Elsewhere").focusable()});
    };
    struct Opening {
        Key key;
        KeyModifiers modifiers;
        bool opens;
    };
    // Modifiers must match exactly in both directions: F10 needs shift, and the menu key stops
    // working when command is held.
    for (const Opening& opening : {Opening{Key::menu, {}, true}, Opening{Key::f10, {.shift = true}, true},
                                   Opening{Key::f10, {}, false}, Opening{Key::menu, {.command = true}, false}}) {
        TestHost host(scene(), {400, 300});
        host.press(Key::tab);
        host.press(opening.key, opening.modifiers);
        EXPECT_EQ(host.contains(text("Rename")), opening.opens);
    }

    // A new host is needed because the ones in the loop had already moved the focus with Tab.
    TestHost host(scene(), {400, 300});
    // Nothing focused: the keys reach no view's menu.
    host.press(Key::menu);
    EXPECT_FALSE(host.contains(text("Rename")));

    host.press(Key::tab);
    // Kept to compare identity later: after a choice or Escape the focus must be on this same
    // node, not merely on a view that looks alike.
    detail::Node* row = host.focused();
    host.press(Key::menu);
    ASSERT_TRUE(host.contains(text("Rename")));
    // The menu hangs below the view, from its leading edge.
    Rect chat = host.find(text("Chat one")).frame();
    Rect rename = host.find(text("Rename")).frame();
    EXPECT_GT(rename.y, chat.maxY());
    // The text sits 20 points inside the padded view, so the view's leading edge is at chat.x -
    // 20. The tolerance of 12 leaves room for the label's place inside the menu.
    EXPECT_NEAR(rename.x, chat.x - 20, 12);
    // Up at the first item stays there; down passes over the divider; Return chooses.
    host.press(Key::upArrow);
    // The first press goes from Rename over the divider to Delete. The second finds no further
    // item and must stay on Delete, as wrapping round would make Return log "rename".
    host.press(Key::downArrow);
    host.press(Key::downArrow);
    host.press(Key::returnKey);
    EXPECT_EQ(log, (std::vector<std::string>{"delete"}));
    EXPECT_FALSE(host.contains(text("Rename")));
    EXPECT_EQ(host.focused(), row);

    // Escape closes the menu without a choice; focus goes back to the view.
    host.press(Key::f10, {.shift = true});
    host.press(Key::escape);
    EXPECT_FALSE(host.contains(text("Rename")));
    EXPECT_EQ(host.focused(), row);
    // Return right after opening chooses the first item.
    host.press(Key::menu);
    host.press(Key::returnKey);
    EXPECT_EQ(log, (std::vector<std::string>{"delete", "rename"}));

    // The focused view without a menu opens none.
    host.press(Key::tab);
    // Tab has moved the focus to "Elsewhere", which is focusable but has no menu. The key must not
    // fall back to the menu of the view focused before.
    host.press(Key::menu);
    EXPECT_FALSE(host.contains(text("Rename")));

    // A menu given inside the focusable view opens as well.
    TestHost inner(Text("Chat two").contextMenu({Button("Archive", [] {})}).focusable(), {300, 200});
    inner.press(Key::tab);
    inner.press(Key::menu);
    EXPECT_TRUE(inner.contains(text("Archive")));
}

TEST(ContextMenu, TheHighlightedItemIsFilledWithTheAccent)
{
    // A pure red tint gives the accent an exact colour to compare with. The outer frame fills the
    // window and holds the view at the top left, which leaves room for the menu below it.
    TestHost host(Text("Chat one")
                      .padding(20)
                      .focusable()
                      .contextMenu({Button("Rename", [] {}), Button("Delete", [] {})})
                      .tint(Color::rgb(1, 0, 0))
                      .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
                  {300, 200});
    host.press(Key::tab);
    host.press(Key::menu);
    host.press(Key::downArrow);
    QImage image = host.render();
    Rect rename = host.find(text("Rename")).frame();
    Rect remove = host.find(text("Delete")).frame();
    // Two points to the right of the label the sample hits the row's background and misses the
    // glyphs. The same spot beside Rename must not be red, which shows that the highlight moved
    // rather than spread.
    EXPECT_EQ(tarvik::testing::pixelAt(image, remove.maxX() + 2, remove.midY(), 1), QColor(255, 0, 0));
    EXPECT_NE(tarvik::testing::pixelAt(image, rename.maxX() + 2, rename.midY(), 1), QColor(255, 0, 0));
    tarvik::testing::writeRender(host, "context-menu");
}

TEST(ConfirmationDialog, OffersTheChoicesWithCancelLastAndEscapeCancels)
{
    std::vector<std::string> log;
    bool shown = true;
    // The dialog reads and writes the local flag through this binding, so a dialog that closes
    // itself can be seen as `shown` turning false.
    Binding<bool> isPresented([&] { return shown; }, [&](bool v) { shown = v; });
    auto scene = [&](std::vector<AlertButton> actions) {
        return Text("Library").confirmationDialog("Delete the file?", isPresented, std::move(actions),
                                                  "It cannot be restored.");
    };
    {
        TestHost host(scene({{"Delete", ButtonRole::destructive, [&] { log.push_back("delete"); }}}), {400, 300});
        EXPECT_TRUE(host.contains(text("Delete the file?")));
        EXPECT_TRUE(host.contains(text("It cannot be restored.")));
        // Cancel is added below the choices.
        EXPECT_GT(host.find(text("Cancel")).frame().y, host.find(text("Delete")).frame().y);
        // The added Cancel has no action of its own, so Escape clears the flag and leaves the log
        // empty.
        host.press(Key::escape);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(log.empty());
    }
    // Escape cleared the flag in the first block, so it is set again before the next host is
    // built.
    shown = true;
    {
        // The cancel choice is given first but must appear below Delete: its role decides its
        // place, not its position in the list. Because one is supplied, no extra Cancel is added.
        TestHost host(scene({{"Keep", ButtonRole::cancel, [&] { log.push_back("keep"); }},
                             {"Delete", ButtonRole::destructive, [&] { log.push_back("delete"); }}}),
                      {400, 300});
        EXPECT_FALSE(host.contains(text("Cancel")));
        EXPECT_GT(host.find(text("Keep")).frame().y, host.find(text("Delete")).frame().y);
        host.press(Key::escape);
        // Builds a frame with the flag false, so the dialog is really gone before the flag is set
        // again and the next frame presents it anew.
        host.frame();
        EXPECT_EQ(log, (std::vector<std::string>{"keep"}));
        shown = true;
        host.frame();
        host.find(text("Delete")).tap();
        EXPECT_EQ(log, (std::vector<std::string>{"keep", "delete"}));
        EXPECT_FALSE(shown);
    }
}

TEST(Toolbar, PlacesItemsAlongTheTopByPlacement)
{
    // The items are listed in an order other than left to right, so their positions can come only
    // from their placement. In a 400-point window Back must start before 40, the title must centre
    // on 200 and Wrap must end after 360.
    TestHost host(Text("Content").toolbar({
                      {ToolbarItemPlacement::primaryAction, Button("Wrap", [] {})},
                      {ToolbarItemPlacement::navigation, Button("Back", [] {})},
                      {ToolbarItemPlacement::principal, Text("Title")},
                  }),
                  {400, 300});
    Rect back = host.find(text("Back")).frame();
    Rect title = host.find(text("Title")).frame();
    Rect wrap = host.find(text("Wrap")).frame();
    Rect content = host.find(text("Content")).frame();
    EXPECT_LT(back.x, 40);
    EXPECT_NEAR(title.midX(), 200, 1);
    EXPECT_GT(wrap.maxX(), 360);
    for (const Rect& item : {back, title, wrap})
        EXPECT_LT(item.maxY(), content.y);
}

namespace {

// A fake xdg-open early on the PATH that writes its arguments, one a line, into a FIFO.
class FakeOpener {
public:
    // The process id and a counter make the folder name differ between test processes and between
    // instances. PATH is searched from the front, so putting this folder first makes the fake win
    // over an installed xdg-open.
    FakeOpener()
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("tarvik-opener-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::create_directories(m_folder);
        m_fifo = m_folder / "arguments";
        ::mkfifo(m_fifo.c_str(), 0600);
        const auto script = m_folder / "xdg-open";
        // The stream is a temporary and closes at the end of the statement, so the script is
        // complete before it can be run. Opening a FIFO for writing waits for a reader, so the
        // script pauses at its redirection until received() opens the other end.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_fifo.string()
                              << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // Copied into a string before setenv changes the variable, as the pointer from getenv may
        // not survive that. The destructor puts this value back.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_folder.string() + ":" + m_path).c_str(), 1);
    }
    ~FakeOpener()
    {
        ::setenv("PATH", m_path.c_str(), 1);
        std::filesystem::remove_all(m_folder);
    }
    // What the fake received; waits for it for up to ten seconds.
    std::string received()
    {
        // Opening without blocking returns even when no writer is there yet. A blocking open would
        // hang the test if the opener never started.
        int fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK);
        std::string text;
        pollfd wait{fd, POLLIN, 0};
        // poll returns 0 after 10000 ms without an event, which ends the loop with whatever has
        // arrived, possibly nothing.
        while (::poll(&wait, 1, 10000) > 0) {
            char buffer[256];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read of 0 bytes means that no writer has the FIFO open. After some text that marks
            // the end of the message; before any text the loop goes back to waiting. Longer
            // messages arrive in pieces of up to 256 bytes.
            if (n <= 0 && !text.empty())
                break;
            if (n > 0)
                text.append(buffer, std::size_t(n));
            if (n == 0)
                wait.events = POLLIN;
        }
        ::close(fd);
        return text;
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_folder;
    std::filesystem::path m_fifo;
    std::string m_path;
};

} // namespace

TEST(UrlOpener, HandsTheAddressToXdgOpenAsOneArgument)
{
    // Must exist before open() is called, since it changes the PATH in which xdg-open is looked
    // up.
    FakeOpener fake;
    XdgUrlOpener opener;
    ASSERT_TRUE(opener.open("https://example.com/a b?q=1;rm -rf ~&x=$(id)"));
    // The script prints one line per argument, so a single line proves that the address arrived
    // whole. Spaces became %20, while `;`, `&` and `$(id)` came through literally, which shows
    // that no shell interpreted them.
    EXPECT_EQ(fake.received(), "https://example.com/a%20b?q=1;rm%20-rf%20~&x=$(id)\n");
}

TEST(UrlOpener, ReportsAnOpenerThatFoundNoWayToOpenTheAddress)
{
    // xdg-open exits non-zero when the desktop has no browser; `false` stands in for it.
    XdgUrlOpener opener("false");
    std::promise<void> reported;
    ASSERT_TRUE(opener.openReportingFailure("https://example.com/", [&reported] { reported.set_value(); }));
    // The 60 seconds are a ceiling, not a delay: the wait ends as soon as the callback sets the
    // promise.
    EXPECT_EQ(reported.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

namespace {

// Linux keeps one entry in this folder for each thread of the process, so the number of entries is
// the number of threads.
int threadsOfThisProcess()
{
    return int(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

} // namespace

TEST(UrlOpener, LeavesNoThreadBehindForAnOpenerStillRunning)
{
    // An opener that stays, as xdg-open does while the browser it started runs.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tarvik-lasting-opener-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto script = folder / "opener", pidFile = folder / "pid";
    // The id is written to a .part file and then renamed, so the file under its final name is
    // never seen half written. `exec` replaces the shell with sleep under the same process id, so
    // the id in the file is that of the process to kill.
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile.string() << ".part'\nmv '" << pidFile.string()
                          << ".part' '" << pidFile.string() << "'\nexec sleep 120\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    // Taken before the opener exists, so a thread it leaves running would push the later count
    // above this one.
    const int before = threadsOfThisProcess();
    std::promise<void> reported;
    pid_t child = -1;
    {
        // The inner block destroys the opener while its child still sleeps, which is the situation
        // under test.
        XdgUrlOpener opener(script.string());
        ASSERT_TRUE(opener.openReportingFailure("https://example.com/", [&reported] { reported.set_value(); }));
        tarvik::testing::waitForChangeIn(folder, [&] { return std::filesystem::exists(pidFile); });
        std::ifstream(pidFile) >> child;
    }
    EXPECT_LE(threadsOfThisProcess(), before) << "the watching thread ended with the opener";
    // Guards the kill below: with -1 it would signal every process it is permitted to, and with 0
    // the test's own process group.
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has just died from a signal, which a watcher still running could have reported. A
    // wait of zero seconds looks at the promise without giving it more time.
    EXPECT_EQ(reported.get_future().wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "nothing is reported once the opener is gone";
    std::filesystem::remove_all(folder);
}

TEST(UrlOpener, RefusesWhatIsNotAnAbsoluteAddress)
{
    XdgUrlOpener opener;
    // The first two would reach the command as options rather than addresses, the third has no
    // scheme and the last is empty.
    for (const char* address : {"--help", "-h", "example.com/page", ""}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(opener.open(address));
    }
}

TEST(FilePanels, ContentTypesBecomeNameFilters)
{
    EXPECT_TRUE(nameFiltersFor({}).empty());
    // An unknown type yields no filter at all, the same result as an empty list, rather than an
    // entry without patterns.
    EXPECT_TRUE(nameFiltersFor({"no/such-type"}).empty());
    const std::vector<std::string> csv = nameFiltersFor({"text/csv"});
    ASSERT_EQ(csv.size(), 1u);
    EXPECT_NE(csv.front().find("*.csv"), std::string::npos);
    // A wildcard type is gathered into one filter string that holds many patterns, so the size
    // stays 1 while several extensions must be found inside it.
    const std::vector<std::string> images = nameFiltersFor({"image/*"});
    ASSERT_EQ(images.size(), 1u);
    for (const char* pattern : {"*.png", "*.jpg", "*.gif"})
        EXPECT_NE(images.front().find(pattern), std::string::npos) << pattern;
    EXPECT_EQ(images.front().find("*.csv"), std::string::npos);
}

TEST(WindowHost, PanelsFloatAboveOtherWindowsWithoutAFrame)
{
    // The options set here are the ones read back below: no focus becomes
    // WindowDoesNotAcceptFocus, a transparent background asks for 8 alpha bits, and the position
    // is taken as it stands.
    WindowHost panel(Text("Pet"), {.title = "pet",
                                   .defaultSize = {190, 190},
                                   .minimumSize = {190, 190},
                                   .level = WindowLevel::floating,
                                   .borderless = true,
                                   .transparentBackground = true,
                                   .takesFocus = false,
                                   .position = Point{40, 60}});
    const Qt::WindowFlags flags = panel.window()->flags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(panel.window()->type(), Qt::Tool);
    EXPECT_EQ(panel.window()->format().alphaBufferSize(), 8);
    EXPECT_EQ(panel.window()->position(), QPoint(40, 60));

    // A window with nothing but a title shows that the panel's flags come from its options and are
    // not set for every host.
    WindowHost plain(Text("Main"), {.title = "main"});
    EXPECT_FALSE(plain.window()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(plain.window()->type(), Qt::Window);
}

TEST(FilePanels, WindowsHandTheSharedPanelsToTheirViews)
{
    // Records each request together with one of its options, so the test sees both that the call
    // arrived and that its options came along. Opening answers with a fixed path, saving with
    // nullopt.
    struct FakePanels final : FilePanels {
        std::vector<std::string> asked;
        std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& options) override
        {
            asked.push_back("open " + options.prompt);
            return std::vector<std::string>{"/home/me/picture.png"};
        }
        std::optional<std::string> runSavePanel(const SavePanelOptions& options) override
        {
            asked.push_back("save " + options.nameFieldStringValue);
            return std::nullopt;
        }
    };
    auto fake = std::make_shared<FakePanels>();
    // Set before the window is made, so the window finds the fake when it hands the shared panels
    // to its views.
    FilePanels::setShared(fake);
    WindowHost window(Text("Settings"), {.title = "settings"});
    const EnvironmentValues& environment = window.graph().environment();
    OpenPanelOptions open;
    open.prompt = "Choose";
    // The environment holds callables: get() returns the function and the second pair of
    // parentheses calls it, as a view would.
    EXPECT_EQ(environment.get<OpenPanelKey>()(open), (std::vector<std::string>{"/home/me/picture.png"}));
    EXPECT_EQ(environment.get<SavePanelKey>()({.nameFieldStringValue = "table.csv"}), std::nullopt);
    EXPECT_EQ(fake->asked, (std::vector<std::string>{"open Choose", "save table.csv"}));
    // The shared panels belong to the whole process, so the Qt ones are put back or later tests
    // would reach the fake.
    FilePanels::setShared(std::make_shared<QtFilePanels>());
}
