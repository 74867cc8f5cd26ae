// The process entry of ViruviRedaro: one central model for the life of the process, one window
// over it, and the start-up task that reads the launch arguments.

#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/ProbeTasks.hpp"
#include "TarvikMacApp/Entry/InstanceLink.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/MacWindowContent.hpp"
#include "TarvikMacApp/Entry/StartupTask.hpp"
#include "TarvikMacApp/Gallery/GalleryWindows.hpp"
#include "TarvikMacApp/Launch/LaunchModes.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Making/MakingWindow.hpp"
#include "TarvikMacApp/MenuBar/MenuBar.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Publishing/AppStoreWindow.hpp"
#include "TarvikMacApp/SelfTest/SelfTest.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SessionBus.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Creation/InviteClient.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/ApplicationCommand.hpp"
#include "TarvikViews/IncomingLinks.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// SIGTERM and SIGINT end the application the way its quit command does: the event loop stops and
// the process ends with status 0. The handler only writes a byte; the loop does the rest.
int quitSignalPipe[2] = {-1, -1};

// How long the window waits for the kept sign-in and library before it first draws without them.
constexpr std::chrono::milliseconds restorationHeadStart{40};

void installQuitSignals()
{
    if (::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 0;
        static_cast<void>(::write(quitSignalPipe[1], &byte, 1));
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// A link given by the desktop: the browser sign-in's way back, an agent share link, an invitation
// or a shared app's link.
bool isLaunchLink(const std::string& argument)
{
    return argument.starts_with("viruviredaro://") || TarvikOrbShare::isShareLink(argument) ||
           TarvikInviteClient::isInviteLink(argument, TarvikMacModel::inviteSite()) ||
           TarvikShareClient::code(argument).has_value();
}

// The links this launch was given.
std::vector<std::string> launchLinks(const tarvik::LaunchArguments& arguments)
{
    std::vector<std::string> links;
    for (std::size_t index = 1; index < arguments.all().size(); ++index) {
        if (isLaunchLink(arguments.all()[index]))
            links.push_back(arguments.all()[index]);
    }
    return links;
}

// The arguments of this launch other than links, as typed, separated by spaces; empty when none.
std::string launchFlags(const tarvik::LaunchArguments& arguments)
{
    std::string flags;
    for (std::size_t index = 1; index < arguments.all().size(); ++index) {
        if (!isLaunchLink(arguments.all()[index]))
            flags += (flags.empty() ? "" : " ") + arguments.all()[index];
    }
    return flags;
}

// How many probe and scenario tasks the start-up task starts for `arguments`.
std::size_t probeCount(const tarvik::LaunchArguments& arguments)
{
    const auto steps = tarvik::startupSteps(arguments);
    return static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), [](const tarvik::StartupStep& step) {
        return step.kind == tarvik::StartupStep::Kind::startProbe;
    }));
}

// The drawing diagnostic mode of `mode`, with the application object already made.
int runDrawingMode(const tarvik::StartupStep& mode)
{
    using Kind = tarvik::StartupStep::Kind;
    switch (mode.kind) {
    case Kind::selfTest: return TarvikMacSelfTest::run();
    case Kind::renderShot: return TarvikMacSelfTest::shot(mode.values.at(0), mode.values.at(1));
    case Kind::renderLive:
        return TarvikMacSelfTest::live(mode.values.at(0), mode.values.at(1),
                                       mode.values.size() > 2 ? std::optional(mode.values[2]) : std::nullopt);
    case Kind::renderInstallerArt: return TarvikMacSelfTest::dmgArt(mode.text);
    case Kind::renderAgentSheet: return TarvikMacSelfTest::agentSheet(mode.text);
    case Kind::renderOrbSheet: return TarvikMacSelfTest::orbSheet(mode.text);
    default: return 2;
    }
}

// A diagnostic mode that ends the process, run in a process of its own: no window, tray item,
// library or running instance is involved, and without a display the drawing happens off screen.
int runAlone(int argc, char** argv, const tarvik::LaunchArguments& arguments,
             const std::vector<tarvik::StartupStep>& steps)
{
    // Nothing here waits on the quit pipe: an interrupt ends the process at once.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    const auto status = [&] {
        if (steps.back().kind == tarvik::StartupStep::Kind::printArguments)
            return tarvik::runAloneStartup(arguments, steps, {});
        const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        tarvik::sessionBus::doWithoutIfSilent();
        const QApplication qtApplication(argc, argv);
        QApplication::setApplicationName("ViruviRedaro");
        return tarvik::runAloneStartup(arguments, steps, runDrawingMode);
    }();
    TarvikMacScenario::runCleanUps();
    return status;
}

// For the start-up benchmark: once the window shows what it opened on (the sign-in gate or the
// library's chats, not the placeholder shown while the kept sign-in and library are read), says so
// once that frame is drawn and ends the run. Restoring ends at the latest in the frame that takes
// up what was read, before that frame evaluates the window, so the first frame drawn after
// restoring is over shows it.
class FirstFrameReport final : public QObject {
public:
    FirstFrameReport(const TarvikMacModel& model, QWindow& window) : QObject(&window), m_model(model)
    {
        window.installEventFilter(this);
    }
    // Kept by reference: the model must outlive the report, as the application's does its window.
    FirstFrameReport(const TarvikMacModel&&, QWindow&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window draws on an exposure (a paint event) and on each later update it asked for (an
        // update request, which paints without a paint event of its own): the frames after the
        // first come only as the latter.
        if (event->type() != QEvent::Paint && event->type() != QEvent::UpdateRequest)
            return false;
        // The frame is drawn here, so that what it showed is known before a later frame is drawn
        // (one asked for while this one was drawn follows at once).
        watched->removeEventFilter(this);
        watched->event(event);
        if (m_model.restoring.peek()) {
            watched->installEventFilter(this);
            return true;
        }
        std::fputs("first frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
        return true;
    }

private:
    const TarvikMacModel& m_model;
};

// The application object: the central model, the window scene "ViruviRedaro" and its start-up task.
class ViruviRedaroApplication {
public:
    ViruviRedaroApplication(tarvik::LaunchArguments arguments, TarvikMacModel::EarlyRestoration restoration)
        : m_arguments(std::move(arguments)),
          m_model(TarvikMacLibraryStore::url(), std::nullopt, TarvikMacModel::Services::standard(),
                  std::move(restoration)),
          m_window(tarvik::views::View(
                       TarvikMacWindowContent{&m_model, [this] { startupTask(); }, m_arguments.has("-classic")}),
                   {.title = "ViruviRedaro", .defaultSize = {1240, 800}, .minimumSize = {900, 600}})
    {
        // Made before the window first draws, so that it watches every frame, the first included.
        if (std::getenv("TARVIK_EXIT_AFTER_FIRST_FRAME"))
            new FirstFrameReport(m_model, *m_window.window());
    }

    // The tray item is the view layer's too: it goes with the application, never after it.
    ~ViruviRedaroApplication() { TarvikMenuBar::shared().remove(); }
    ViruviRedaroApplication(const ViruviRedaroApplication&) = delete;
    ViruviRedaroApplication& operator=(const ViruviRedaroApplication&) = delete;

    TarvikMacModel& model() { return m_model; }
    void show() { m_window.show(); }

private:
    void startupTask()
    {
        TarvikMacModel* model = &m_model;
        tarvik::runStartupTask(
            m_arguments,
            {
                // The tray's icon waits for the next turn of the event loop, so that drawing it does
                // not hold up the window's first frame, which does not need it.
                .installMenuBar =
                    [model] {
                        QTimer::singleShot(0, [model] {
                            TarvikMenuBar::shared().show([] {},
                                                         [model] { model->petEnabled = !model->petEnabled.peek(); });
                        });
                    },
                .enablePet = [model] { model->petEnabled = true; },
                .startPairing =
                    [model](std::optional<TarvikPairingCode> code) {
                        model->startPairing(std::move(code));
                        // The code must reach the person: it is typed on the phone.
                        std::printf("Pairing code: %s\n", model->pairingCode.peek()->display().c_str());
                        std::fflush(stdout);
                    },
                .openGallery = [this](const std::string& argument) { m_gallery.open(argument); },
                .openAppStore = [this] { m_appStore.open(); },
                .openMaking =
                    [this](std::optional<std::string> tool, const std::string& request) {
                        m_making.open(tool ? tarvik::enumFromRawName<TarvikTool>(*tool) : std::nullopt, request);
                    },
                .startTask = [](std::function<void()> task) { QTimer::singleShot(0, std::move(task)); },
                .runProbe = [this](const tarvik::StartupStep& probe) { m_probes.run(probe); },
                // Through the loop, so that an end asked for before the loop runs is not lost.
                .endProcess =
                    [](int status) {
                        TarvikMacScenario::runCleanUps();
                        std::fflush(stdout);
                        QTimer::singleShot(0, [status] { QCoreApplication::exit(status); });
                    },
            });
    }

    tarvik::LaunchArguments m_arguments;
    // Ctrl+Q, this desktop's quit key, quits from any of the application's windows whatever has the
    // focus, as the tray's Quit does. Named here rather than asked of the platform's key bindings,
    // which give Quit no key in some schemes.
    tarvik::views::ApplicationCommand m_quit{tarvik::views::KeyboardShortcut(TarvikMenuBar::quitKey),
                                             TarvikMenuBar::quit};
    TarvikMacModel m_model;
    tarvik::views::WindowHost m_window;
    TarvikGalleryWindows m_gallery{m_model, *m_window.window(), [this] { m_making.open(); }};
    TarvikAppStoreWindow m_appStore{*m_window.window()};
    TarvikMakingWindow m_making{*m_window.window()};
    // The probes run inside the loop; once the last of them ends, the loop stops, and the
    // application ends as on quit, waiting for the sign-in's keychain writes.
    TarvikMacProbeTasks m_probes{m_model, probeCount(m_arguments), [](int status) {
                                     TarvikMacScenario::runCleanUps();
                                     std::fflush(stdout);
                                     QCoreApplication::exit(status);
                                 }};
    // The windows of shared apps opened from their links.
    TarvikAppWindows m_appWindows;
};

} // namespace

int main(int argc, char** argv)
{
    installQuitSignals();
    tarvik::LaunchArguments arguments(argc, argv);
    // Asked before any window or running instance is involved, so it works without a display.
    if (arguments.has("--help")) {
        std::fputs(tarvik::launchUsage().c_str(), stdout);
        return 0;
    }
    // The diagnostic modes that end the process run before anything else, in a process of their own.
    const auto steps = tarvik::startupSteps(arguments);
    if (tarvik::startupRunsAlone(steps))
        return runAlone(argc, argv, arguments, steps);
    // The modes that need no window run in this process, whatever else is running.
    if (const auto* mode = tarvik::windowlessLaunchMode(arguments))
        return mode->run(arguments,
                         {.interrupt = quitSignalPipe[0], .input = STDIN_FILENO, .out = stdout, .errors = stderr});
    // What is left opens the window; an option it does not know is refused, as a command would.
    if (const auto unknown = tarvik::unknownLaunchOption(arguments)) {
        std::fprintf(stderr, "viruviredaro: unknown option %s (viruviredaro --help lists the options)\n",
                     tarvik::text::terminalText(*unknown).c_str());
        return 2;
    }
    const auto links = launchLinks(arguments);
    const auto socket = TarvikInstanceLink::defaultSocketPath();
    // One application per person: a later start hands its links to the running one and ends. Other
    // arguments would ask this start for what the running one is not doing, so they are refused.
    const auto asked = launchFlags(arguments);
    if (TarvikInstanceLink::handOff(socket, asked.empty() ? links : std::vector<std::string>{})) {
        if (asked.empty())
            return 0;
        // A probe beside a running instance would write the same library as it.
        if (std::any_of(steps.begin(), steps.end(),
                        [](const auto& step) { return step.kind == tarvik::StartupStep::Kind::startProbe; })) {
            std::fputs("ViruviRedaro is already running: quit it first, or give this run a TARVIK_HOME of its own.\n",
                       stderr);
            return 1;
        }
        // The running application keeps its window family: two windows over one model would show
        // the model's sheets twice.
        if (arguments.has("-classic")) {
            std::fputs("ViruviRedaro is already running; quit it to open the classic window.\n", stderr);
            return 1;
        }
        std::fprintf(stderr, "ViruviRedaro is already running. Quit it first to start it with %s.\n", asked.c_str());
        return 1;
    }

    // A session bus that takes connections and never answers would hang the window's thread (the
    // toolkit's accessibility bridge asks it there), so it is asked once, with a bound, before any
    // thread starts; a silent one is done without.
    if (tarvik::sessionBus::doWithoutIfSilent())
        std::fputs("ViruviRedaro: the desktop's session bus did not answer, so this run does without it "
                   "(no keyring, desktop notifications or screen reader).\n",
                   stderr);
    // Whether a keyring answers is found out on a worker while the rest starts.
    TarvikKeychain::prepare();
    // The kept sign-in and its library, which the window's first frame waits for, are read while the
    // toolkit starts.
    auto restoration = TarvikMacModel::restoreEarly();
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName("ViruviRedaro");
    QSocketNotifier quitSignals(quitSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitSignals, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });

    ViruviRedaroApplication application(std::move(arguments), std::move(restoration));
    TarvikMacModel& model = application.model();
    // Links go to the window, which tells share links from sign-in answers; one that arrives before
    // the window shows goes to the sign-in, which takes only the answer to its own waiting sign-in.
    const auto openLink = [&model](const std::string& link) {
        if (tarvik::views::IncomingLinks::deliver(link) == 0)
            model.auth.handle(link);
    };
    const auto primary = TarvikInstanceLink::becomePrimary(socket, tarvik::MainQueue::shared(), openLink);
    for (const auto& link : links)
        openLink(link);
    // Drawn before the library is read, the first frame shows a placeholder that costs about as
    // much as the frame with the chats drawn after it: a read that is nearly done is waited for
    // instead, briefly, as the keyring it asks may answer slowly or never.
    model.awaitRestoring(restorationHeadStart);
    application.show();
    const int status = QApplication::exec();
    // A quit or an interrupt ends the run as a probe's end does: what a scenario left to undo is
    // undone before its workers are joined.
    TarvikMacScenario::runCleanUps();
    return status;
}
