#include "TarvikMacApp/Gallery/GalleryWindows.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Gallery/AgentCreationDemo.hpp"
#include "TarvikMacApp/Gallery/BetaDemo.hpp"
#include "TarvikMacApp/Gallery/BlocksDemo.hpp"
#include "TarvikMacApp/Gallery/CharactersDemo.hpp"
#include "TarvikMacApp/Gallery/ChromeDemo.hpp"
#include "TarvikMacApp/Gallery/ComposerDemo.hpp"
#include "TarvikMacApp/Gallery/DesktopAppearance.hpp"
#include "TarvikMacApp/Gallery/DiffDemo.hpp"
#include "TarvikMacApp/Gallery/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/MessengerDemo.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/NewTeamDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneDemo.hpp"
#include "TarvikMacApp/Gallery/ProfileDemo.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include <functional>
#include <iostream>
#include <map>

namespace {

// The page of each gallery switch, built over the central model; `close` closes its window.
using GalleryPage =
    std::function<tarvik::views::View(TarvikMacModel&, const std::string& value, std::function<void()> close)>;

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
        {"-demoBlocks",
         [](TarvikMacModel&, const std::string&, std::function<void()>) {
             return TarvikBlocksDemo::make([](const std::string& line) { std::cout << line << std::endl; });
         }},
        {"-demoChrome",
         [](TarvikMacModel&, const std::string&, std::function<void()>) {
             return tarvik::views::View(ChromeDemoView{})
                 .environment<TarvikGalleryArgumentsKey>(TarvikMacScenario::processArguments());
         }},
    };
    return pages;
}

// Room between the main window and the gallery windows, and between gallery windows.
constexpr int windowGap = 16;

// The tool a "-demoPhone=VALUE" names by its raw name; none for any other value.
std::optional<TarvikTool> phoneTool(std::string_view value)
{
    for (const TarvikTool tool : tarvik::allTools)
        if (tarvik::rawName(tool) == value)
            return tool;
    return std::nullopt;
}

} // namespace

TarvikGalleryWindows::TarvikGalleryWindows(TarvikMacModel& model, QWindow& mainWindow, std::function<void()> openMaking)
    : m_model(model), m_mainWindow(mainWindow), m_openMaking(std::move(openMaking))
{}

TarvikGalleryWindows::~TarvikGalleryWindows() = default;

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
    const auto page = galleryPages().find(known->flag);
    if (page == galleryPages().end() && known->flag != "-demoPhone")
        return;
    const std::string value = known->takesValue ? argument.substr(known->flag.size() + 1) : std::string();
    const QRect main = m_mainWindow.frameGeometry();
    int x = main.right() + windowGap + static_cast<int>(m_windows.size()) * (390 + windowGap);
    // On a screen with no room beside the main window the gallery window keeps to its right edge.
    if (const QScreen* screen = m_mainWindow.screen())
        x = std::max(screen->availableGeometry().left(), std::min(x, screen->availableGeometry().right() - 390));
    // Closed after the event that asks for it has been handled, never from inside it.
    auto shown = std::make_shared<QPointer<QWindow>>();
    const auto close = [shown] {
        if (*shown)
            QMetaObject::invokeMethod(shown->data(), &QWindow::close, Qt::QueuedConnection);
    };
    // The phone page opens the other gallery windows and raises the main one, each after the
    // event that asks for it.
    const auto phoneHost = [this] {
        return TarvikPhoneDemo::Host{
            .openGallery =
                [this](const std::string& flag) {
                    QMetaObject::invokeMethod(
                        &m_mainWindow, [this, flag] { open(flag); }, Qt::QueuedConnection);
                },
            .raiseMain =
                [this] {
                    QMetaObject::invokeMethod(
                        &m_mainWindow,
                        [this] {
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
    auto window = std::make_unique<tarvik::views::WindowHost>(
        known->flag == "-demoPhone" ? TarvikPhoneDemo::make(m_model, phoneHost(), phoneTool(value))
                                    : page->second(m_model, value, close),
        tarvik::views::WindowOptions{
            .title = std::string(known->title),
            .defaultSize = {390, 844},
            .minimumSize = {320, 480},
            .environment = TarvikDesktopAppearance::read().environment(),
            .position = tarvik::views::Point{static_cast<double>(x), static_cast<double>(main.top())},
        });
    *shown = window->window();
    window->show();
    m_windows.push_back(std::move(window));
}
