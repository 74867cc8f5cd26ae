#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/XServer.hpp"
#include "TarvikMacApp/AppWindows/PackageWatch.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/SharedCollectionSync.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Kept in a namespace of their own, since test files are compiled together.
namespace playAppWindowTests {

using namespace tarvik::views;
using tarvik::Process;

constexpr TarvikPreviewDevice phone = TarvikPreviewDevice::phone;
// How far the phone screen's rounded corners reach down from its top and up from its bottom.
constexpr int phoneCorner = 60;

// The part of a phone's window that shows its screen, away from its rounded corners. The room
// around the frame is left out: the window's ground there is the desktop's.
Rect phoneScreen()
{
    const Size size = TarvikPlayAppPreview::windowSize(phone);
    const double margin = TarvikPlayAppPreview::margin;
    return {margin, margin + phoneCorner, size.width - 2 * margin, size.height - 2 * (margin + phoneCorner)};
}

// Where the pointer rests once a step is done, as a person's hand moves off a control they
// clicked: in the window's margin, beside the phone, so that no control shows the pointer over it.
constexpr Point resting{2, 2};

// A point as xdotool takes it.
std::string coordinates(Point point)
{
    return std::to_string(std::lround(point.x)) + " " + std::to_string(std::lround(point.y));
}

// Defines the shell condition `shows CUT GEOMETRY SHOT`: whether the window ("$window") shows, in
// the region GEOMETRY (WxH+X+Y, as ImageMagick writes it), what the picture CUT of that region
// shows: fewer than one pixel in a hundred differ clearly, a check near `differingShare`. The
// picture taken of the window is left in SHOT.
std::string showsCondition()
{
    return R"(shows() {
  import -window "$window" "$3" && convert "$3" -crop "$2" +repage "$TMPDIR/shown-region.png" || return 1
  differing=$(compare -metric AE -fuzz 19% "$TMPDIR/shown-region.png" "$1" null: 2>&1)
  size=${2%%+*}
  awk -v d="$differing" -v w="${size%x*}" -v h="${size#*x}" 'BEGIN { exit !(d ~ /^[0-9.e+]+$/ && d + 0 < w * h / 100) }'
}
)";
}

// Shell lines that wait until the window shows, in `region`, what `picture` (of the whole window)
// shows there; the region is cut from the picture into `cut`, and the last picture taken of the
// window is left in `shot`.
std::string untilShown(const QImage& picture, Rect region, const std::filesystem::path& cut, const std::string& shot)
{
    const QRect area = QRect(int(std::floor(region.x)), int(std::floor(region.y)), int(std::ceil(region.width)),
                             int(std::ceil(region.height)))
                           .intersected(picture.rect());
    picture.copy(area).save(QString::fromStdString(cut.string()));
    const std::string geometry = std::to_string(area.width()) + "x" + std::to_string(area.height()) + "+" +
                                 std::to_string(area.x()) + "+" + std::to_string(area.y());
    return "waitUntil 'shows \"" + cut.string() + "\" " + geometry + " \"" + shot + "\"'\n";
}

// What a person does in a phone's preview window, written as xdotool commands for the shell that
// runs the window ("$window" names it): each click lands where the same preview, shown in a test
// host of the window's size, has the control, after the wheel turns that bring the control onto
// the phone's screen there. The host's app takes each step too, so later steps find their
// controls where the window will have them, and each step first waits until the window shows its
// control as the host does (the pictures for that are kept in `pictures`).
class WindowScript {
public:
    WindowScript(std::shared_ptr<TarvikAppStore> store, std::filesystem::path pictures)
        : m_host(View(TarvikPlayAppPreview{std::move(store), phone}), TarvikPlayAppPreview::windowSize(phone)),
          m_pictures(std::move(pictures))
    {
        std::filesystem::create_directories(m_pictures);
        m_host.advance(0.05);
        m_host.advance(1);
    }

    // Turns the wheel until the view is on the phone's screen.
    void scrollTo(const Query& view)
    {
        const Size size = TarvikPlayAppPreview::windowSize(phone);
        const Point middle{size.width / 2, size.height / 2};
        int turns = 0;
        while (turns < 60 && m_host.find(view).frame().maxY() > size.height - TarvikPlayAppPreview::margin -
                                                                    TarvikPlayAppPreview::actionsGap -
                                                                    TarvikPlayAppPreview::actionsHeight - 40) {
            m_host.scroll(middle, 0, wheelTurn);
            ++turns;
        }
        if (turns > 0) {
            m_host.hover(resting);
            m_host.advance(1);
            m_commands += "xdotool mousemove --window \"$window\" " + coordinates(middle) + " click --repeat " +
                          std::to_string(turns) + " --delay 100 5" + restingMove() + "\n";
        }
    }

    // Clicks the control once the window shows it; one that opens another screen is followed by
    // waiting until the window shows that screen.
    void click(const Query& control, bool navigates = false)
    {
        scrollTo(control);
        const Rect frame = m_host.find(control).frame();
        m_commands += untilShown(frame);
        const Point middle{frame.midX(), frame.midY()};
        m_host.find(control).tap();
        m_host.hover(resting);
        m_host.advance(1);
        m_commands += "xdotool mousemove --window \"$window\" " + coordinates(middle) + " click 1" + restingMove() +
                      "\n";
        if (navigates)
            m_commands += untilShown(phoneScreen());
    }

    // Clicks the text field, types the text (letters and spaces) into it, and waits until the
    // field shows it.
    void type(const Query& field, const std::string& text)
    {
        click(field);
        m_host.find(field).type(text);
        m_host.advance(1);
        m_commands += "xdotool windowfocus --sync \"$window\"\nxdotool type --delay 60 '" + text + "'\n" +
                      untilShown(m_host.find(field).frame());
    }

    const std::string& commands() const { return m_commands; }

private:
    // How far one notch of a mouse wheel scrolls a window of the view layer.
    static constexpr double wheelTurn = 30;

    // Moves the pointer to where it rests, right after the step that took it elsewhere (the host's
    // pointer is put there too).
    static std::string restingMove() { return " mousemove --window \"$window\" " + coordinates(resting); }

    // Waits until the window shows `region` as the host does now.
    std::string untilShown(Rect region)
    {
        const auto cut = m_pictures / ("step-" + std::to_string(++m_steps) + ".png");
        return playAppWindowTests::untilShown(m_host.render().convertToFormat(QImage::Format_RGB32), region, cut,
                                              "$TMPDIR/shown.png");
    }

    TestHost m_host;
    std::filesystem::path m_pictures;
    int m_steps = 0;
    std::string m_commands;
};

// The preview window of `store`'s app as it first shows, drawn at the window's size.
QImage previewOf(std::shared_ptr<TarvikAppStore> store)
{
    TestHost host(View(TarvikPlayAppPreview{std::move(store), phone}), TarvikPlayAppPreview::windowSize(phone));
    host.advance(0.05);
    host.advance(1);
    return host.render().convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels of the phone's screen, away from its rounded corners, that differ
// clearly between two pictures of the window; 1 when their sizes differ. The room around the
// frame is left out: the window's ground there is the desktop's.
double differingShare(const QImage& window, const QImage& drawn)
{
    const QImage shown = window.convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size())
        return 1;
    const int margin = int(TarvikPlayAppPreview::margin);
    const int corner = phoneCorner;
    long long differing = 0;
    long long compared = 0;
    for (int y = margin + corner; y < shown.height() - margin - corner; ++y)
        for (int x = margin; x < shown.width() - margin; ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = drawn.pixelColor(x, y);
            ++compared;
            if (std::max(
                    {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())}) > 48)
                ++differing;
        }
    return double(differing) / double(compared);
}

// One field of every row of a collection, as saved under `home` for the app of that name.
std::vector<std::string> savedField(const std::filesystem::path& home, const std::string& app,
                                    const std::string& collection, const std::string& field)
{
    const std::string key = std::string(TarvikAppStore::keyPrefix) + app;
    const auto file = home / ".config/ViruviRedaro" / (TarvikAppStore::suiteName(key) + ".json");
    std::vector<std::string> values;
    const auto text = tarvik::readFileIfPresent(file);
    if (!text)
        return values;
    const auto saved = tarvik::json::parse(*text);
    if (!saved.contains(key))
        return values;
    for (const auto& row : saved.at(key).at("collections").at(collection)) {
        const auto& fields = row.at("fields");
        values.push_back(
            fields.contains(field)
                ? tarvik::json::Coding<TarvikValue>::decode(fields.at(field), tarvik::json::Path()).asText()
                : "");
    }
    return values;
}

// The real local backend, and the built application playing apps in preview windows on an X
// server of its own, tall enough for a phone's window.
class PlayAppWindowTest : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
            if (!std::filesystem::exists(tool))
                GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
        HostedClientFixture::SetUp();
    }

    // Runs the shell `commands` with the built application as "$1", its data under this test's
    // home unless TARVIK_HOME says otherwise, and `arguments` from "$2" on.
    Process::Result onDesktop(const std::string& commands, const std::vector<std::string>& arguments = {})
    {
        Process::Options run;
        run.environment = {
            {"TARVIK_HOME", home.path().string()},
            {"TARVIK_BACKEND_URL", server->url()},
            {"TARVIK_BACKEND_KEY", server->publishableKey()},
            {"PATH", "/usr/bin:/bin"},
            {"TMPDIR", home.path().string()},
        };
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            run.environment["LSAN_OPTIONS"] = leaks;
        run.timeout = std::chrono::seconds(300);
        std::vector<std::string> all{TARVIK_VIRUVIREDARO};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return tarvik::testing::onXServerOfItsOwn(std::move(run), showsCondition() + commands, all, "1280x1000x24");
    }

    // Shell lines that start the application with `arguments` and wait for its window, titled
    // `title`: "$app" is its process and "$window" its window, never another process's window of
    // the same title (xdotool otherwise matches either condition).
    static std::string open(const std::string& arguments, const std::string& title)
    {
        return "\"$1\" " + arguments +
               " >/dev/null &\napp=$!\nwindow=$(xdotool search --sync --all --onlyvisible --pid \"$app\" --name '^" +
               title + "$' | head -n 1)\n";
    }
    // Takes a picture of the window once its phone screen shows what `expected` (a picture of the
    // same size) does: on a loaded machine the app may still be coming in when the window shows,
    // and a stalled frame can look settled for seconds.
    static std::string matchingShot(const std::filesystem::path& file, const std::filesystem::path& expected)
    {
        const QImage drawn(QString::fromStdString(expected.string()));
        return untilShown(drawn, phoneScreen(), expected.parent_path() / "expected-region.png", file.string());
    }
    // Ends the application as closing its window does, and waits for it.
    static std::string close() { return "kill -TERM \"$app\"\nwait \"$app\" || exit 1\n"; }
};

TEST_F(PlayAppWindowTest, ASalonVisitBookedInTheWindowOutlivesItUntilTheAppIsErased)
{
    const auto plan = std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon(), "tarvik.app.plan");
    const auto shots = home / "shots";
    WindowScript booking(plan, shots / "booking");
    booking.click(text("Book a visit"), true);
    booking.click(text("Spa Deluxe"));
    booking.click(text("Senior groomer · 4.8"));
    booking.type(kind("TextField"), "Keep the ears long");
    booking.click(text("Review booking"), true);
    booking.click(text("Confirm booking"), true);

    const auto expected = shots / "expected.png";
    const QImage drawn = previewOf(std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon()));
    ASSERT_TRUE(drawn.save(QString::fromStdString(expected.string())));
    const std::string salon = "-playapp example:groomingSalon";
    const auto booked = onDesktop(open(salon, "Pampered Paws") + booking.commands() + close() +
                                  open(salon, "Pampered Paws") + matchingShot(shots / "kept.png", expected) + close());
    ASSERT_EQ(booked.exitCode, 0) << booked.output;

    // The visit was saved, and the window opened again showed the saved app.
    for (const char* field : {"service", "groomer", "when"}) {
        std::vector<std::string> planned;
        for (const auto& row : plan->collections.peek().at("appointments"))
            planned.push_back(row.fields.at(field).asText());
        EXPECT_EQ(planned.size(), 4u);
        EXPECT_EQ(savedField(home.path(), "Pampered Paws", "appointments", field), planned) << field;
    }
    const QImage kept(QString::fromStdString((shots / "kept.png").string()));
    EXPECT_LT(differingShare(kept, drawn), 0.01);

    // Erased, the app starts again from the document's own rows, and shows them.
    const auto erased = onDesktop(open(salon + " -erase", "Pampered Paws") +
                                  matchingShot(shots / "erased.png", expected) + close());
    ASSERT_EQ(erased.exitCode, 0) << erased.output;
    EXPECT_EQ(savedField(home.path(), "Pampered Paws", "appointments", "service"), std::vector<std::string>{});
    const QImage fresh(QString::fromStdString((shots / "erased.png").string()));
    EXPECT_LT(differingShare(fresh, drawn), 0.01);
}

TEST_F(PlayAppWindowTest, TwoWindowsOfOnePackageSeeEachOthersRowsThroughTheShare)
{
    using E = TarvikElement;
    using S = TarvikSource;
    const std::string shareID = "3D5A6B7C-8D9E-4F0A-9B1C-2D3E4F5A6B7C";
    TarvikAppDocument groceries;
    groceries.name = "Groceries";
    groceries.collections = {{"items", {{"item", "text"}}, std::vector<TarvikRecordRow>{}, true, shareID}};
    groceries.initialState = {{"draft", TarvikValue::text("")}};
    groceries.screens = {TarvikScreenDoc(
        "list", "Groceries",
        E::Column{12,
                  {E::Field{"Something to buy", "draft"},
                   E::Button{"Add",
                             TarvikAction::sequence({TarvikAction::Append{"items", {{"item", S::state("draft")}}},
                                                     TarvikAction::ClearState{{"draft"}}}),
                             E::ButtonStyle::primary},
                   E::List{"items", E::Text{S::field("item"), E::Style::body}, "Nothing yet"}}})};
    const auto package = TarvikAppPackage::write(groceries);

    // Each window adds a row the same way: the field and the button stay put above the list. The
    // plan's own app keeps its rows to itself, so that only the windows add to the share.
    auto unshared = groceries;
    unshared.collections.front().shared = false;
    const auto adding = [&](const std::string& item) {
        WindowScript script(std::make_shared<TarvikAppStore>(unshared, "tarvik.app.plan." + item),
                            home / ("pictures-" + item));
        script.type(kind("TextField"), item);
        script.click(text("Add"));
        return script.commands();
    };
    // Two people, each with a home of their own on this computer, and where each one's window
    // saves the app.
    const auto ada = home / "ada";
    const auto bob = home / "bob";
    const std::string savedFile = "/.config/ViruviRedaro/" +
                                  TarvikAppStore::suiteName(std::string(TarvikAppStore::keyPrefix) + "Groceries") +
                                  ".json";
    const std::string play = "-playapp \"$2\"";
    const std::string first = "TARVIK_HOME=\"$3\" ";
    const std::string second = "TARVIK_HOME=\"$4\" ";
    // Each step waits for what the previous one must have brought about before going on: a pull
    // or a push takes its own time, more of it on a loaded machine.
    const auto inShare = [&](const std::string& item) {
        return "waitUntil 'curl -s -H \"apikey: $TARVIK_BACKEND_KEY\" -H \"Authorization: Bearer $TARVIK_BACKEND_KEY\" "
               "\"$TARVIK_BACKEND_URL/rest/v1/collection_rows?select=fields&share_id=eq." +
               shareID + "\" | grep -q \"\\\"" + item + "\\\"\"'\n";
    };
    const auto inSaved = [&](const std::filesystem::path& person, const std::string& item) {
        return "waitUntil 'grep -qs \"\\\"" + item + "\\\"\" \"" + person.string() + savedFile + "\"'\n";
    };
    // No window manager places the windows: each is moved to a side of its own, so the pointer
    // and the keys meant for one never reach the other.
    const auto placed = [](int x) { return "xdotool windowmove --sync \"$window\" " + std::to_string(x) + " 0\n"; };
    const auto result = onDesktop(
        // Ada adds apples, and they reach the share.
        first + open(play, "Groceries") + placed(0) + adding("apples") + inShare("apples") + "adaApp=$app\n" +
            // Bob opens the app after her, pulls her apples, and adds pears beside them.
            second + open(play, "Groceries") + placed(640) + inSaved(bob, "apples") + adding("pears") +
            inShare("pears") + inSaved(bob, "pears") + close() +
            // Ada's window, opened again, pulls Bob's row.
            "app=$adaApp\n" + close() + first + open(play, "Groceries") + placed(0) + inSaved(ada, "pears") + close(),
        {package.string(), ada.string(), bob.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<std::string> shared;
    for (const auto& row : TarvikSharedCollectionSync::pull(shareID))
        shared.push_back(row.fields.at("item").asText());
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, (std::vector<std::string>{"apples", "pears"}));
    // Each window shows the rows in the share's order, and saves what it shows.
    for (const auto& person : {bob, ada}) {
        auto saved = savedField(person, "Groceries", "items", "item");
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, (std::vector<std::string>{"apples", "pears"})) << person;
    }
}

} // namespace playAppWindowTests

namespace playAppWindowTests {

TEST_F(PlayAppWindowTest, TheWindowPlaysEachNewDocumentOfItsPackageAndKeepsItAsAVersion)
{
    const TarvikAppDocument salon = TarvikAppExample::groomingSalon();
    const auto package = home / "salon.tarvikapp";
    tarvik::writeAtomically(package, TarvikAppPackage::encode(salon));
    TarvikAppDocument revised = salon;
    revised.tagline = "Now with a loyalty card";
    const std::string bytes = TarvikAppPackage::encode(revised);
    // What a build of the revision leaves: the brief for its bytes, then the package.
    TarvikPackageBriefs::keep(bytes, "#salon add a loyalty card");
    const auto next = home / "revised.tarvikapp";
    tarvik::writeAtomically(next, bytes);
    const auto printed = home / "printed.txt";

    const auto played = onDesktop(
        "\"$1\" -playapp \"$2\" > \"$4\" &\napp=$!\n"
        "window=$(xdotool search --sync --all --onlyvisible --pid \"$app\" --name '^Pampered Paws$' | head -n 1)\n"
        // The window shows once the package is watched.
        "cp \"$3\" \"$2.new\" && mv \"$2.new\" \"$2\"\n"
        "waitUntil \"grep -q '^Version 1.0 (2)' \\\"$4\\\"\"\n" +
            close(),
        {package.string(), next.string(), printed.string()});
    ASSERT_EQ(played.exitCode, 0) << played.output;
    const auto lines = tarvik::readFileIfPresent(printed);
    ASSERT_TRUE(lines);
    EXPECT_NE(lines->find("\nVersion 1.0 (1): Pampered Paws\nVersion 1.0 (2): add a loyalty card\n"), std::string::npos)
        << *lines;
}

} // namespace playAppWindowTests

namespace playAppWindowTests {

// An app the backend answered from its recordings says so under its frame, for the version that
// was; one a model made says nothing of the kind.
TEST(PlayAppPreviewRecorded, AnAppBuiltFromARecordingSaysSoUnderItsFrame)
{
    const auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::habitTracker(), "tarvik.app.recorded");
    const auto recorded = std::make_shared<Tracked<bool>>(false);
    const View preview(
        TarvikPlayAppPreview{store, phone, nullptr, std::make_shared<TarvikPlayAppWindowActions>(), nullptr, recorded});
    TestHost host(preview, TarvikPlayAppPreview::windowSize(phone));
    host.advance(0.05);
    const std::string said = "Answered from a recording: no model made this app.";
    EXPECT_FALSE(host.contains(text(said)));
    recorded->set(true);
    host.advance(0.05);
    ASSERT_TRUE(host.contains(text(said)));
    // Between the frame and the output actions, inside the window.
    const Rect line = host.find(text(said)).frame();
    EXPECT_GT(line.y, TarvikPlayAppPreview::margin + 400);
    EXPECT_LT(line.maxY(), TarvikPlayAppPreview::windowSize(phone).height);
    EXPECT_LT(line.maxY(), host.find(text("Preview")).frame().y);

    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost shown(preview, TarvikPlayAppPreview::windowSize(phone),
                       EnvironmentValues().with<ColorSchemeKey>(scheme));
        shown.advance(0.05);
        shown.advance(1);
        tarvik::testing::writeRender(shown, std::string("play-app-recorded-") +
                                                (scheme == ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace playAppWindowTests
