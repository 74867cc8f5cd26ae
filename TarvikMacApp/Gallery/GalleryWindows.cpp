/*
 * Opens a window for a gallery switch and places it beside the main window. open looks the
 * argument up in the switch table, drops switches that have no window of their own, finds the page
 * in one of two maps or builds the phone or settings page itself, and keeps the window in
 * m_windows. The number of windows kept there decides where the next one goes. Requests coming
 * from inside a page, to close it or to open another, are queued on the event loop, so that the
 * event that made them ends first.
 */
#include "TarvikMacApp/Gallery/GalleryWindows.hpp"

#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Gallery/AgentCreationDemo.hpp"
#include "TarvikMacApp/Gallery/BetaDemo.hpp"
#include "TarvikMacApp/Gallery/BlocksDemo.hpp"
#include "TarvikMacApp/Gallery/CharactersDemo.hpp"
#include "TarvikMacApp/Gallery/ChromeDemo.hpp"
#include "TarvikMacApp/Gallery/ComposerDemo.hpp"
#include "TarvikMacApp/Gallery/ControlCentreDemo.hpp"
#include "TarvikMacApp/Gallery/DiffDemo.hpp"
#include "TarvikMacApp/Gallery/GalleryDemo.hpp"
#include "TarvikMacApp/Gallery/MessengerDemo.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/NewTeamDemo.hpp"
#include "TarvikMacApp/Gallery/PairingDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneScreensDemo.hpp"
#include "TarvikMacApp/Gallery/ProfileDemo.hpp"
#include "TarvikMacApp/Gallery/ScheduledDemo.hpp"
#include "TarvikMacApp/Gallery/SettingsDemo.hpp"
#include "TarvikMacApp/Gallery/SignInDemo.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include <functional>
#include <iostream>
#include <map>
#include <utility>

namespace {

// The page of each gallery switch, built over the central model; `close` closes its window.
using GalleryPage =
    std::function<tarvik::views::View(TarvikMacModel&, const std::string& value, std::function<void()> close)>;

// The map is built on the first call and reused after that. Its keys are views of string literals,
// so they stay valid. An entry that needs no model, value or close callback leaves that parameter
// unnamed.
const std::map<std::string_view, GalleryPage>& galleryPages()
{
    static const std::map<std::string_view, GalleryPage> pages{
        {"-demoCharacters", [](TarvikMacModel& model, const std::string&,
                               std::function<void()>) { return TarvikCharactersDemo::make(model); }},
        {"-demoBeta",
         [](TarvikMacModel&, const std::string&, std::function<void()>) { return TarvikBetaDemo::make("-demoBeta"); }},
        {"-demoBetaEmpty", [](TarvikMacModel&, const std::string&,
                              std::function<void()>) { return TarvikBetaDemo::make("-demoBetaEmpty"); }},
        {"-demoBetaExpired", [](TarvikMacModel&, const std::string&,
                                std::function<void()>) { return TarvikBetaDemo::make("-demoBetaExpired"); }},
        {"-demoBetaPreflight", [](TarvikMacModel&, const std::string&,
                                  std::function<void()>) { return TarvikBetaDemo::make("-demoBetaPreflight"); }},
        {"-demoNewAgent",
         [](TarvikMacModel& model, const std::string&, std::function<void()> close) {
             // This and "-demoCreateAgent" show the same demo and differ only in the step it
             // starts on.
             return TarvikAgentCreationDemo::make(model, TarvikAgentCreationDemo::Start::newAgent, std::move(close));
         }},
        {"-demoCreateAgent",
         [](TarvikMacModel& model, const std::string&, std::function<void()> close) {
             return TarvikAgentCreationDemo::make(model, TarvikAgentCreationDemo::Start::createAgent, std::move(close));
         }},
        {"-demoNewProject",
         [](TarvikMacModel&, const std::string&, std::function<void()>) { return TarvikNewProjectDemo::make(); }},
        {"-demoNewTeam", [](TarvikMacModel& model, const std::string&,
                            std::function<void()> close) { return TarvikNewTeamDemo::make(model, std::move(close)); }},
        {"-demoProfile", [](TarvikMacModel& model, const std::string&,
                            std::function<void()> close) { return TarvikProfileDemo::make(model, std::move(close)); }},
        {"-demoAgentChat",
         [](TarvikMacModel& model, const std::string& value, std::function<void()> close) {
             // The value is empty when the switch was given bare, and the demo then has no id to
             // look for.
             return TarvikAgentChatDemo::make(model, TarvikAgentChatDemo::Kind::agent, value, std::move(close));
         }},
        {"-demoTeamChat",
         [](TarvikMacModel& model, const std::string& value, std::function<void()> close) {
             return TarvikAgentChatDemo::make(model, TarvikAgentChatDemo::Kind::team, value, std::move(close));
         }},
        {"-demoMessenger",
         [](TarvikMacModel& model, const std::string&, std::function<void()> close) {
             return TarvikMessengerDemo::make(model, std::move(close));
         }},
        {"-demoDiff",
         [](TarvikMacModel&, const std::string&, std::function<void()>) { return TarvikDiffDemo::make(); }},
        {"-demoCode",
         [](TarvikMacModel&, const std::string&, std::function<void()>) { return TarvikCodeDemo::make(); }},
        {"-demoComposer",
         [](TarvikMacModel& model, const std::string&, std::function<void()> close) {
             return TarvikComposerDemo::make(model, std::move(close));
         }},
        {"-demoGallery",
         [](TarvikMacModel&, const std::string&, std::function<void()>) {
             // The page gets all the launch arguments, not just the switch that opened it, because
             // its views read their own switches from them. That is why one window can serve
             // several switches.
             return TarvikGalleryDemo::make(TarvikMacScenario::processArguments());
         }},
        {"-demoBlocks",
         [](TarvikMacModel&, const std::string&, std::function<void()>) {
             // std::endl flushes after each line, so a callback is seen at once even when the
             // output goes to a pipe.
             return TarvikBlocksDemo::make([](const std::string& line) { std::cout << line << std::endl; });
         }},
        {"-demoScheduled",
         [](TarvikMacModel& model, const std::string&, std::function<void()> close) {
             return TarvikScheduledDemo::make(model, std::move(close));
         }},
    };
    return pages;
}

// The pages of the phone-style screens of earlier waves over the person's real state; those that
// open other windows or raise the main one get the phone page's host.
using ScreenPage = std::function<tarvik::views::View(TarvikMacModel&, TarvikPhoneDemo::Host, std::function<void()>)>;

// Kept apart from galleryPages because these pages take the phone host where the others take the
// switch's value. A page added here has no access to a value.
const std::map<std::string_view, ScreenPage>& screenPages()
{
    static const std::map<std::string_view, ScreenPage> pages{
        {"-demoSignIn",
         [](TarvikMacModel&, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikSignInDemo::make(&TarvikSupabaseAuth::shared(), std::move(close));
         }},
        {"-demoUsage",
         [](TarvikMacModel& model, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikPhoneScreensDemo::usage(model, std::move(close));
         }},
        {"-demoSkills",
         [](TarvikMacModel& model, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikPhoneScreensDemo::skills(model, std::move(close));
         }},
        {"-demoTeamScreen",
         [](TarvikMacModel& model, TarvikPhoneDemo::Host host, std::function<void()> close) {
             // The only entry of this map that uses the host; the others take it unnamed and drop
             // it.
             return TarvikPhoneScreensDemo::team(model, std::move(host), std::move(close));
         }},
        {"-demoIntegrations",
         [](TarvikMacModel& model, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikPhoneScreensDemo::integrations(model, std::move(close));
         }},
        {"-demoPairing", [](TarvikMacModel& model, TarvikPhoneDemo::Host,
                            std::function<void()> close) { return TarvikPairingDemo::make(model, std::move(close)); }},
        {"-demoControlCentre",
         [](TarvikMacModel& model, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikControlCentreDemo::make(model, std::move(close));
         }},
        {"-demoReviewPrompt",
         [](TarvikMacModel&, TarvikPhoneDemo::Host, std::function<void()> close) {
             return TarvikPhoneScreensDemo::reviewPrompt(tarvik::UserDefaults::standard(),
                                                         &tarvik::SystemClock::shared(), std::move(close));
         }},
    };
    return pages;
}

// Room between the main window and the gallery windows, and between gallery windows.
constexpr int windowGap = 16;

// The tool a "-demoPhone=VALUE" names by its raw name; none for any other value.
std::optional<TarvikTool> phoneTool(std::string_view value)
{
    // The comparison is exact, including case. A value that names no tool is no error: the phone
    // page still opens, only without a tool.
    for (const TarvikTool tool : tarvik::allTools)
        if (tarvik::rawName(tool) == value)
            return tool;
    return std::nullopt;
}

} // namespace

// The main window is kept by reference and used by queued calls later, so it has to outlive this
// object.
TarvikGalleryWindows::TarvikGalleryWindows(TarvikMacModel& model, QWindow& mainWindow, std::function<void()> openMaking)
    : m_model(model), m_mainWindow(mainWindow), m_openMaking(std::move(openMaking))
{}

// Defaulted here, where WindowHost is a complete type, since destroying the owned windows needs
// its full definition.
TarvikGalleryWindows::~TarvikGalleryWindows() = default;

// Works on plain rectangles and touches no window. Windows line up to the right of the main one, a
// slot each: with the main frame ending at 1000 and a width of 390, index 0 starts at 1016 and
// index 1 at 1422. On a screen ending at 1920, index 2 would start at 1828 and is held at 1530, so
// windows that find no room share that place.
tarvik::views::Rect TarvikGalleryWindows::placement(tarvik::views::Rect mainFrame, tarvik::views::Rect available,
                                                    int index, tarvik::views::Size size, double titleBar)
{
    // The size is cut to the screen before the position is clamped. Otherwise the upper bound of a
    // clamp could fall below its lower one, which std::clamp does not allow.
    const double width = std::min(size.width, available.width);
    // The height is that of the content, so the title bar comes off the room first: 700 available
    // with a title bar of 30 leaves 670 of the wanted 844.
    const double height = std::min(size.height, available.height - titleBar);
    const double x = mainFrame.maxX() + windowGap + index * (size.width + windowGap);
    // On a screen with no room beside the main window the window keeps to the screen's right edge.
    return {std::clamp(x, available.x, available.maxX() - width),
            std::clamp(mainFrame.y, available.y, available.maxY() - titleBar - height), width, height};
}

// Takes one launch argument, or a flag sent by the phone or settings page. An argument that is no
// gallery switch, or that has no page, is ignored without a message. The early returns come before
// any window work, and their order matters: the switches that stand beside another must be gone
// before a page is looked up.
void TarvikGalleryWindows::open(const std::string& argument)
{
    const auto known = tarvik::gallerySwitch(argument);
    if (!known)
        return;
    // A switch that changes the chats it stands beside, with no window of its own.
    if (known->flag == "-demoFileRequests") {
        TarvikAgentChatDemo::askFileRequests();
        return;
    }
    // Beside "-demoChrome" the test-build switches choose the chrome demo's screen, not a window.
    if (known->flag.starts_with("-demoBeta") && tarvikGalleryHas(TarvikMacScenario::processArguments(), "-demoChrome"))
        return;
    // The page's switches together open one window.
    if (TarvikGalleryDemo::opensPage(known->flag) && std::exchange(m_galleryPageOpen, true))
        return;
    // All switches of the shared window lead to the "-demoGallery" page; any other flag is its own
    // key.
    const auto page = galleryPages().find(TarvikGalleryDemo::opensPage(known->flag) ? "-demoGallery" : known->flag);
    const auto screen = screenPages().find(known->flag);
    // The phone and settings pages are in neither map, as they are built below with hosts that
    // need this object. For any other flag one map must have an entry, because the choice of view
    // further down reads it without checking again.
    if (page == galleryPages().end() && screen == screenPages().end() && known->flag != "-demoPhone" &&
        known->flag != "-demoSettings")
        return;
    // Skips the flag and its "=", so "-demoPhone=docs" gives "docs". The switch lookup has already
    // made sure the "=" is there, which keeps the start of the substring in range.
    const std::string value = known->takesValue ? argument.substr(known->flag.size() + 1) : std::string();
    const QRect main = m_mainWindow.frameGeometry();
    // Without a screen the main window's frame stands in for the available area, and the new
    // window is then held inside that frame.
    const QRect available = m_mainWindow.screen() ? m_mainWindow.screen()->availableGeometry() : main;
    // The main window's own title bar tells how high the desktop draws one.
    const double titleBar = std::max(0, m_mainWindow.geometry().top() - main.top());
    const tarvik::views::Rect placed = placement(
        {double(main.x()), double(main.y()), double(main.width()), double(main.height())},
        {double(available.x()), double(available.y()), double(available.width()), double(available.height())},
        static_cast<int>(m_windows.size()), {390, 844}, titleBar);
    // Closed after the event that asks for it has been handled, never from inside it.
    auto shown = std::make_shared<QPointer<QWindow>>();
    // The page needs this callback before its window exists, so it shares a pointer that is filled
    // in once the window is made. The QPointer turns null when the window is destroyed, which
    // makes a late or repeated close do nothing.
    const auto close = [shown] {
        if (*shown)
            QMetaObject::invokeMethod(shown->data(), &QWindow::close, Qt::QueuedConnection);
    };
    // The phone page opens the other gallery windows and raises the main one, each after the
    // event that asks for it.
    const auto phoneHost = [this] {
        // Each callback in the host captures this object and runs later from the event loop, so
        // the object must still exist then. The main window is the context of the queued calls: if
        // it is destroyed first, Qt drops those still waiting.
        return TarvikPhoneDemo::Host{
            .openGallery =
                [this](const std::string& flag) {
                    // The flag is copied into the queued call, since the reference may be gone by
                    // the time it runs. It then goes through open like a launch argument.
                    QMetaObject::invokeMethod(
                        &m_mainWindow, [this, flag] { open(flag); }, Qt::QueuedConnection);
                },
            .raiseMain =
                [this] {
                    QMetaObject::invokeMethod(
                        &m_mainWindow,
                        [this] {
                            // Shown first, since raising or activating a hidden window would not
                            // bring it up.
                            m_mainWindow.show();
                            m_mainWindow.raise();
                            m_mainWindow.requestActivate();
                        },
                        Qt::QueuedConnection);
                },
            .openMaking =
                [this] {
                    QMetaObject::invokeMethod(
                        &m_mainWindow, [this] { m_openMaking(); }, Qt::QueuedConnection);
                },
        };
    };
    // The settings page opens the other gallery windows, each after the event that asks for it.
    const auto settingsHost = [this] {
        // A separate host type from the phone page's: it can open gallery windows and carries the
        // client of the standard chat connection, but cannot raise the main window.
        return TarvikSettingsDemo::Host{
            .openGallery =
                [this](const std::string& flag) {
                    QMetaObject::invokeMethod(
                        &m_mainWindow, [this, flag] { open(flag); }, Qt::QueuedConnection);
                },
            .client = TarvikMacChatRun::Connection::standard().client,
        };
    };
    // The two flags built here are tested first, then the screen map, and the page map is what
    // remains. The minimum size never exceeds the placed one: on a screen that leaves a width of
    // 300, the minimum is 300 and not 320.
    auto window = std::make_unique<tarvik::views::WindowHost>(
        TarvikGalleryAppearance::applied(
            known->flag == "-demoPhone"      ? TarvikPhoneDemo::make(m_model, phoneHost(), phoneTool(value))
            : known->flag == "-demoSettings" ? TarvikSettingsDemo::make(m_model, settingsHost(), close)
            : screen != screenPages().end()  ? screen->second(m_model, phoneHost(), close)
                                             : page->second(m_model, value, close)),
        tarvik::views::WindowOptions{
            .title = std::string(known->title),
            .defaultSize = {placed.width, placed.height},
            .minimumSize = {std::min(320.0, placed.width), std::min(480.0, placed.height)},
            .environment = TarvikDesktopAppearance::read().environment(),
            .position = tarvik::views::Point{placed.x, placed.y},
        });
    *shown = window->window();
    // The shared pointer is filled by now, so a close asked for in the window's first event
    // already finds it.
    window->show();
    // Keeps the window alive after this call returns, and moves the next one a slot to the right.
    m_windows.push_back(std::move(window));
}
