/*
 * Plays an app document from the command line, taken from a built-in example, a share code or a
 * package file. run() picks a Qt application with or without a window, and play() then loads the
 * document, prints its description, writes its icons and opens the window if there is one. With
 * -drive, PlayAppWalk asks a model for a plan on a worker thread and plays it on the window's
 * drive, passing results back through the main queue. The window, the sheets and the drive share
 * one store, so they act on the same app state. Failures while loading or preparing the app become
 * one printed line and status 1.
 */
#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"

#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchSignIn.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/AppDocument/MadeApps.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikUI/AppRuntime/AppIcon.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/ImageHost.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr std::string_view examplePrefix = "example:";

// Pairs each name with the function that builds it, so only the example asked for is built. The
// refusal in documentFor spells out the same names and has to be kept in step with this table.
const std::array<std::pair<std::string_view, TarvikAppDocument (*)()>, 3> examples{{
    {"groomingSalon", &TarvikAppExample::groomingSalon},
    {"habitTracker", &TarvikAppExample::habitTracker},
    {"habitTrackerWithTheUsualBugs", &TarvikAppExample::habitTrackerWithTheUsualBugs},
}};

// Everything the document, a model or a service chose reaches the terminal through this.
std::string printable(std::string_view text)
{
    return tarvik::text::terminalText(text);
}

std::string hexOf(const tarvik::views::Color& color)
{
    // Clamps before scaling, so a component outside 0 to 1 still fits two digits. 0.5 becomes
    // 127.5, rounds to 128 and prints as 80.
    const auto byte = [](double component) {
        return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "#%02X%02X%02X", byte(color.r), byte(color.g), byte(color.b));
    std::string hex(text.data());
    // Opacity is added only when the colour is not fully opaque: an alpha of 0.35 gives " at 35%"
    // after the six digits.
    if (color.a < 1)
        hex += " at " + std::to_string(static_cast<int>(std::lround(color.a * 100))) + "%";
    return hex;
}

std::string designName(tarvik::views::Font::Design design)
{
    switch (design) {
    case tarvik::views::Font::Design::rounded: return "rounded";
    case tarvik::views::Font::Design::serif: return "serif";
    case tarvik::views::Font::Design::monospaced: return "monospaced";
    // Leaves the switch for the return below, which also serves a value outside the listed ones.
    case tarvik::views::Font::Design::defaultDesign: break;
    }
    return "default";
}

// Joins each field and its value with a space and the pairs with commas, as in "name Ann, price
// 12". An empty row gives an empty line.
std::string rowText(const TarvikRecordRow& row)
{
    std::string line;
    for (const auto& [field, value] : row)
        line += (line.empty() ? "" : ", ") + printable(field) + " " + printable(value.asText());
    return line;
}

// Tries the three kinds of source in order: the example prefix, then a share code, then a path.
// Whatever the first two do not claim is read as a package file, so its errors are those of
// reading a file.
TarvikAppDocument documentFor(const std::string& source)
{
    if (source.starts_with(examplePrefix)) {
        const std::string_view name = std::string_view(source).substr(examplePrefix.size());
        for (const auto& [example, build] : examples)
            if (example == name)
                return build();
        throw std::invalid_argument("there is no example named \"" + std::string(name) +
                                    "\" (groomingSalon, habitTracker and habitTrackerWithTheUsualBugs are)");
    }
    if (const auto code = TarvikPlayAppLaunch::sharedCode(source)) {
        try {
            return TarvikShareClient::fetch(*code);
        } catch (const tarvik::json::DecodeError&) {
            // Passed on unchanged, because play() prints the kind and place of a decoding error,
            // which the sentence made below would lose.
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error(TarvikAppWindows::fetchFailure(error));
        }
    }
    return TarvikAppPackage::readFrom(source);
}

// The icon at one pixel size, as a PNG beside the package.
std::filesystem::path writeIcon(const TarvikAppDocument& document, const std::filesystem::path& package, int pixels)
{
    // Drops the package's last extension and stays in its folder: a package "Salon.x" at 64 pixels
    // gives "Salon-icon-64.png" beside it. An icon of that name from an earlier run has the same
    // path.
    std::filesystem::path file = package;
    file.replace_filename(package.stem().string() + "-icon-" + std::to_string(pixels) + ".png");
    const double side = pixels;
    // With a scale of 1, the side in view units is also the side in pixels.
    tarvik::views::ImageHost host(tarvik::views::View(TarvikAppIcon(document, side)), {side, side}, 1);
    if (!host.writePng(file.string()))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

// A window needs a display; tests and terminals without one keep to printing.
bool hasDisplay()
{
    // Asked first, since a session may have a display and still have been told to draw off screen.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen")
        return false;
    // Either variable is enough: the first is set under X11, the second under Wayland.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Without -device the document itself decides. An unknown name throws, which play() turns into a
// printed line and status 1 before anything is written.
TarvikPreviewDevice deviceFor(const TarvikPlayAppLaunch& launch, const TarvikAppDocument& document)
{
    if (!launch.device)
        return TarvikPlayAppPreview::deviceFor(document);
    if (const auto device = tarvik::enumFromRawName<TarvikPreviewDevice>(*launch.device))
        return *device;
    throw std::invalid_argument("there is no device named \"" + *launch.device + "\" (phone and desktop are)");
}

// The builder's own agent walks the apps it made.
constexpr std::string_view walkerName = "Forge";
// Components run from 0 to 1, so the byte values are divided by 255; 0xB4 is 180 and gives about
// 0.706.
const tarvik::views::Color walkerTint{0xB4 / 255.0, 0x56 / 255.0, 0x2C / 255.0, 1};
constexpr auto walkPace = std::chrono::milliseconds(900);

std::string moveText(const TarvikDriveMove& move)
{
    // The visit needs a case for each kind of move, so adding a kind without its text here stops
    // the build.
    return std::visit(tarvik::Overloaded{
                          [](const TarvikDriveMove::OpenScreen& m) { return "open " + printable(m.screen); },
                          [](const TarvikDriveMove::TapButton& m) { return "tap \"" + printable(m.label) + "\""; },
                          [](const TarvikDriveMove::Type& m) {
                              return "type \"" + printable(m.text) + "\" into " + printable(m.into);
                          },
                          [](const TarvikDriveMove::Point& m) { return "point at " + printable(m.at); },
                      },
                      move.kind());
}

std::string positionText(tarvik::views::Point point)
{
    // Three decimals for each coordinate, as in "0.500, 0.250". snprintf cuts a longer text to the
    // buffer instead of running past it.
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.3f, %.3f", point.x, point.y);
    return text.data();
}

// Once the window shows, asks the builder agent for a walk through the app on a worker, reads it
// against what the app has and plays it on the window's drive, printing each step as its cursor
// comes. Ending it cancels a question still out.
class PlayAppWalk {
public:
    // Sets up two observers on the session and then queues the start. The question goes out from a
    // worker, and the answer comes back to the main queue, where the plan is read and run. The
    // object must outlive the window, since the queued start writes to its member.
    PlayAppWalk(std::shared_ptr<TarvikPlayAppDrive> drive, TarvikDriveSurface surface, std::FILE* out)
    {
        // Shared, because the observers and the queued work use both after the constructor has
        // returned.
        auto steps = std::make_shared<std::vector<TarvikDriveStep>>();
        auto shown = std::make_shared<std::size_t>(0);
        // A plain pointer on purpose: the observers live inside the session, which is part of the
        // drive, so a shared pointer to the drive held there would keep it alive for good.
        TarvikDriveSession* session = &drive->session;
        // The observer runs on each assignment, so it keeps the last cursor and ignores one that
        // is the same. Each new cursor is matched with the next step of the plan by count alone.
        session->cursor.onAssign([session, steps, shown, out, last = std::optional<TarvikLiveCursor>()]() mutable {
            const auto& cursor = session->cursor.peek();
            if (cursor == last)
                return;
            last = cursor;
            // No cursor, or one that comes when the steps have run out, prints nothing. This also
            // covers the time before a plan has arrived.
            if (!cursor || *shown >= steps->size())
                return;
            // The index is raised while the step is taken, so the first step, at index 0, is
            // printed as "Step 1".
            const TarvikDriveStep& step = (*steps)[(*shown)++];
            std::fprintf(out, "Step %zu: %s: \"%s\": cursor at %s\n", *shown, moveText(step.move).c_str(),
                         printable(step.say).c_str(), positionText(cursor->position).c_str());
            std::fflush(out);
        });
        // Prints only on the change from running to not running. The flag starts as false, so an
        // assignment of false before the walk begins is not taken for its end.
        session->isRunning.onAssign([session, out, was = false]() mutable {
            const bool running = session->isRunning.peek();
            if (was && !running) {
                const auto& stopped = session->stoppedBecause.peek();
                std::fputs(stopped ? ("Walk stopped: no button \"" + printable(*stopped) + "\" to tap\n").c_str()
                                   : "Walk ended\n",
                           out);
                std::fflush(out);
            }
            was = running;
        });
        // The worker gets this function to hand its results to the main queue, instead of touching
        // the session from its own thread.
        const auto post = tarvik::MainQueue::shared().poster();
        // Queued rather than started here, so the question goes out once the main queue is being
        // served, not while the window is still being set up.
        tarvik::MainQueue::shared().post([this, drive, surface = std::move(surface), steps, shown, out, post] {
            m_worker = std::jthread([drive, surface, steps, shown, out, post](std::stop_token stop) {
                std::string failure;
                try {
                    const TarvikAppBuilderAgent agent = TarvikAppBuilderAgent::withKeptKeys(
                        std::make_shared<tarvik::http::CurlHttpClient>());
                    // One message and no history. Both the request and the instruction are built
                    // from the surface, so the model is told what this app has, and the stop token
                    // lets the call be cancelled.
                    const std::string reply = agent.converse({{"user", TarvikDrivePlanner::requestFor(surface)}},
                                                             TarvikDrivePlanner::instructionFor(surface), {},
                                                             std::nullopt, stop);
                    post([drive, surface, steps, shown, out, reply] {
                        // The reply is read against the same surface the model was shown, and what
                        // the reader turned down is listed after the step count. The steps are
                        // stored and the counter set to 0 before the session runs, as the cursor
                        // observer reads both.
                        const TarvikDrivePlan plan = TarvikDrivePlanner::read(reply, surface);
                        std::fprintf(
                            out, "Walk: %zu steps%s\n", plan.steps.size(),
                            plan.refused.empty()
                                ? ""
                                : ("; refused: " + printable(tarvik::text::joined(plan.refused, ", "))).c_str());
                        std::fflush(out);
                        *steps = plan.steps;
                        *shown = 0;
                        // The session keeps its navigation callback while the walk lasts: holding the
                        // drive weakly there keeps the drive from owning itself.
                        drive->session.run(
                            plan, drive->store,
                            [walker = std::weak_ptr<TarvikPlayAppDrive>(drive)](const std::string& screen) {
                                // If the drive has gone by the time a step wants another screen,
                                // the step opens nothing.
                                if (const auto drive = walker.lock())
                                    drive->open(screen);
                            },
                            walkPace);
                    });
                    // Leaves before the report at the end, which is meant for the failures caught
                    // below.
                    return;
                } catch (const TarvikAgentError& error) {
                    failure = error.errorDescription();
                } catch (const TarvikKieError& error) {
                    failure = error.errorDescription();
                } catch (const std::exception& error) {
                    // An exception after a stop request is taken as the result of the
                    // cancellation, so ending the walk does not print it as a failure.
                    if (stop.stop_requested())
                        return;
                    failure = error.what();
                }
                // Printed from the main queue like the other lines of the walk, so they do not mix
                // in mid-line.
                post([out, failure] {
                    std::fprintf(out, "Walk failed: %s\n", printable(failure).c_str());
                    std::fflush(out);
                });
            });
        });
    }

private:
    // Keeps the person's sign-in for the agent's question.
    TarvikLaunchSignIn m_signIn;
    // Declared last so that it is destroyed first: a jthread asks its thread to stop and waits for
    // it, and the sign-in above must still be there until then.
    std::jthread m_worker;
};

// Gathers the description, package, icons and drive surface into one text and prints it when all
// of them have succeeded. A failure before that leaves only the error line on the output, though
// files already written stay where they are.
int play(const TarvikPlayAppLaunch& launch, std::FILE* out, bool inWindow)
{
    try {
        const TarvikAppDocument document = documentFor(launch.source);
        const TarvikPreviewDevice device = deviceFor(launch, document);
        std::string printed = TarvikPlayAppLaunch::description(document);
        // Neither an example nor a share code, so the source is a path. This repeats the order
        // used by documentFor, and the two must agree or the window would follow the wrong file.
        const bool fromFile = !launch.source.starts_with(examplePrefix) &&
                              !TarvikPlayAppLaunch::sharedCode(launch.source);
        // A made app is played where it is kept, its icons beside it; anything else is written
        // back as a package of its own in the temporary folder, where no made app lies.
        const bool kept = fromFile && TarvikMadeApps::isKept(launch.source);
        const auto package = kept ? std::filesystem::path(launch.source) : TarvikAppPackage::write(document);
        printed += "Package: " + printable(package.string()) + "\n";
        // One file and one printed line for each export size.
        for (const int pixels : TarvikAppIconExport::sizes)
            printed += "Icon " + std::to_string(pixels) + ": " +
                       printable(writeIcon(document, package, pixels).string()) + "\n";
        // What an agent walking this app may touch.
        const TarvikDriveSurface surface = TarvikDriveSurface::of(document);
        const auto listed = [](const std::vector<std::string>& items) {
            std::string line;
            for (const auto& item : items)
                line += (line.empty() ? "" : ", ") + printable(item);
            return line;
        };
        printed += "Drive: screens " + listed(surface.screens) + "; buttons " + listed(surface.buttons) + "; fields " +
                   listed(surface.fields) + "\n";
        std::fputs(printed.c_str(), out);
        std::fflush(out);
        // One store for the window, the sheets and the walk, so a change made by one is seen by
        // the others.
        auto store = std::make_shared<TarvikAppStore>(document);
        if (launch.erase)
            store->erase();
        // A run that only prints ends here with success. A sheet asked for is passed over, while a
        // walk asked for gets a line saying why it is not played.
        if (!inWindow) {
            if (launch.drive)
                std::fputs("Drive: the walk is played in the preview window, and there is none here.\n", out);
            return 0;
        }
        // Once the window shows, the sheet asked for comes over it.
        if (launch.sheet)
            tarvik::MainQueue::shared().post([store, sheet = *launch.sheet] {
                // Any other name opens no sheet, and the window is shown as usual.
                if (sheet == "publish")
                    presentWebPublish(store);
                else if (sheet == "run")
                    presentRunOnDevice(store);
            });
        // The window follows the package file it was given, else the package it wrote for an
        // example or a shared app.
        const std::filesystem::path followed = fromFile ? std::filesystem::path(launch.source) : package;
        if (!launch.drive)
            return playInWindow(std::move(store), device, nullptr, followed, out);
        // The drive is built on the same store the window shows, which is what makes the walk's
        // moves visible there.
        const auto drive = std::make_shared<TarvikPlayAppDrive>(std::string(walkerName), walkerTint, store);
        // Kept as a local so that it lasts as long as the window. When playInWindow returns, its
        // destructor cancels a question still out and waits for the worker.
        const PlayAppWalk walk(drive, surface, out);
        return playInWindow(std::move(store), device, drive, followed, out);
    } catch (const tarvik::json::DecodeError& error) {
        // A decoding error says where in the document it arose. An empty path means the document
        // as a whole and is printed as "the top level".
        std::fprintf(out, "Cannot read %s: %s at %s: %s\n", printable(launch.source).c_str(),
                     std::string(tarvik::json::kindName(error.kind)).c_str(),
                     error.path.empty() ? "the top level" : ("\"" + printable(error.path) + "\"").c_str(),
                     printable(error.detail).c_str());
    } catch (const std::exception& error) {
        std::fprintf(out, "Cannot play %s: %s\n", printable(launch.source).c_str(), printable(error.what()).c_str());
    }
    return 1;
}

} // namespace

// Without a value for -playapp there is no launch, whatever other options are given. The preview
// field is the reverse of -nopreview, so a window is wanted unless it was declined.
std::optional<TarvikPlayAppLaunch> TarvikPlayAppLaunch::from(const tarvik::LaunchArguments& arguments)
{
    if (const auto source = arguments.value("-playapp"); source && !source->empty())
        return TarvikPlayAppLaunch{*source,
                                   arguments.value("-device"),
                                   arguments.has("-erase"),
                                   !arguments.has("-nopreview"),
                                   arguments.has("-drive"),
                                   arguments.value("-sheet")};
    return std::nullopt;
}

// Lets the share client recognise its own forms first and then judges a bare word. "salon.json"
// has a dot and is taken for a file; "abc123" is taken for a code unless something of that name
// exists in the working folder.
std::optional<std::string> TarvikPlayAppLaunch::sharedCode(const std::string& source)
{
    if (auto code = TarvikShareClient::code(source))
        return code;
    // More than 64 characters, or a slash, backslash, dot or colon, marks something other than a
    // bare code.
    if (source.starts_with(examplePrefix) || source.empty() || source.size() > 64 ||
        source.find_first_of("/\\.:") != std::string::npos)
        return std::nullopt;
    // With an error code to fill, exists does not throw. A lookup that fails counts as no file,
    // and the word is then tried as a code.
    std::error_code ignored;
    if (std::filesystem::exists(source, ignored))
        return std::nullopt;
    return source;
}

// Builds the text without printing it or changing the document. Names, titles and values from the
// document pass through printable, so control characters in them do not reach the terminal as they
// are.
std::string TarvikPlayAppLaunch::description(const TarvikAppDocument& document)
{
    // Resolved from the effective theme, so the colours and typeface printed are the final ones
    // and not just what the document spells out.
    const TarvikResolvedTheme theme(document.effectiveTheme());
    std::string text = "App: " + printable(document.name) + "\n";
    if (document.tagline)
        text += "Tagline: " + printable(*document.tagline) + "\n";
    text += "Icon symbol: " + printable(TarvikAppIconSymbol::resolve(document)) + "\n";
    text += "Theme: accent " + hexOf(theme.accent) + ", ground " + std::string(tarvik::rawName(theme.ground)) +
            ", corner " + tarvikNumberText(theme.corner) + ", typeface " + designName(theme.design) + "\n";
    for (const auto& screen : document.screens) {
        text += "Screen " + printable(screen.id) + ": \"" + printable(screen.title) + "\"";
        if (screen.tabIcon)
            text += ", tab icon " + printable(*screen.tabIcon);
        // Three states: when the document says nothing of the title's size, neither word is
        // printed.
        if (screen.largeTitle)
            text += *screen.largeTitle ? ", large title" : ", small title";
        text += "\n";
    }
    std::string tabs;
    for (const auto& screen : document.tabScreens())
        tabs += (tabs.empty() ? "" : ", ") + printable(screen.id);
    text += "Tabs: " + (tabs.empty() ? std::string("none") : tabs) + "\n";
    for (const auto& collection : document.collections) {
        std::string fields;
        for (const auto& [field, kind] : collection.fields)
            fields += (fields.empty() ? "" : ", ") + printable(field) + " (" + printable(kind) + ")";
        // The share identifier is shown only for a shared collection that has one; a shared
        // collection without it reads just "shared".
        text += "Collection " + printable(collection.name) + ": " + fields + "; " +
                (collection.shared ? "shared" + (collection.shareID ? " as " + printable(*collection.shareID) : "")
                                   : "not shared") +
                "\n";
        // A collection without records is treated like one with an empty list and prints no rows.
        for (const auto& row : collection.records.value_or(std::vector<TarvikRecordRow>{}))
            text += "  Row: " + rowText(row) + "\n";
    }
    std::string keys;
    // The keys alone are listed; their starting values are not printed.
    for (const auto& [key, value] : document.initialState)
        keys += (keys.empty() ? "" : ", ") + printable(key);
    text += "State keys: " + (keys.empty() ? std::string("none") : keys) + "\n";
    // Problems are reported but do not stop the launch: the app is still played and the status is
    // not changed by them. A broken one is marked FAILED, the rest SUSPECT.
    for (const TarvikDocumentProblem& problem : TarvikDocumentCheck::run(document))
        text += (problem.severity == TarvikDocumentProblem::Severity::broken ? "FAILED: " : "SUSPECT: ") +
                printable(problem.where_) + ": " + printable(problem.detail) + "\n";
    return text;
}

int TarvikPlayAppLaunch::run(std::FILE* out, int quitSignals) const
{
    // Static because Qt keeps references to argc and argv for as long as the application object
    // lives, and expects argc to be greater than zero.
    static int argc = 1;
    static char name[] = "viruviredaro";
    static char* argv[] = {name, nullptr};
    // A process may have one application object. If the caller has made it already, it is used as
    // it is and no window is opened.
    if (QGuiApplication::instance())
        return play(*this, out, false);
    if (preview && hasDisplay()) {
        const QApplication application(argc, argv);
        QApplication::setApplicationName("ViruviRedaro");
        // Declared after the application, so it is destroyed before it; a socket notifier needs a
        // running Qt application. It stays empty when no descriptor was given.
        std::optional<QSocketNotifier> quitNotifier;
        if (quitSignals >= 0) {
            quitNotifier.emplace(quitSignals, QSocketNotifier::Read);
            // Ends the event loop, so playInWindow can return and the walk and the store are torn
            // down in order instead of the process being cut off.
            QObject::connect(&*quitNotifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        }
        return play(*this, out, true);
    }
    // Icons are drawn off screen; no window and no display are involved.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made after the platform variable is set, because Qt reads it while constructing the
    // application. The class without widgets is enough for drawing icons.
    const QGuiApplication application(argc, argv);
    return play(*this, out, false);
}
