/*
 * Shows one app in its device frame with the output actions, the code sheet and the versions
 * around it, and runs that as the process's window. `playInWindow` ties store, history, actions
 * and package watch together and then enters Qt's event loop; a changed package replaces the
 * store's document, which `body` reads. `body` has three shapes: full screen, the preview alone,
 * and the preview with its versions. What needs the native window goes through one shared actions
 * object, completed by `joinWindow` once the window exists.
 */
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"

#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/AppWindows/PackageWatch.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/MadeApps.hpp"
#include "TarvikServices/AppDocument/SourceTree.hpp"
#include "TarvikServices/AppDocument/Stack.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/AppRuntime/DriveTarget.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Sharing/DocumentFileTree.hpp"
#include "TarvikUI/Sharing/FullscreenPreview.hpp"
#include "TarvikUI/Sharing/Immersive.hpp"
#include "TarvikUI/Sharing/OutputActions.hpp"
#include "TarvikUI/Sharing/Preview.hpp"
#include "TarvikUI/Versions/VersionsSheet.hpp"
#include "TarvikUI/Versions/VersionsStrip.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/UrlOpener.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QWindow>

using namespace tarvik::views;

// The device's screen plus a margin on both sides, and below it the gap and the row of actions. A
// phone gives 390 + 2 * margin wide and 844 + 2 * margin + actionsGap + actionsHeight high; any
// other device starts from 1280 by 800.
Size TarvikPlayAppPreview::windowSize(TarvikPreviewDevice device)
{
    const Size screen = device == TarvikPreviewDevice::phone ? Size{390, 844} : Size{1280, 800};
    return {screen.width + 2 * margin, screen.height + 2 * margin + actionsGap + actionsHeight};
}

// A document that names no platform, or one whose name the enum does not know, is played on a
// phone.
TarvikPreviewDevice TarvikPlayAppPreview::deviceFor(const TarvikAppDocument& document)
{
    if (document.platform)
        if (const auto platform = tarvik::enumFromRawName<TarvikPlatform>(*document.platform))
            return TarvikPreviewTarget::device(*platform);
    return TarvikPreviewDevice::phone;
}

// The path holds the screens above the first one, so the first screen itself is the empty path.
// From [a], opening b gives [a, b]; opening b again changes nothing, which keeps a repeated
// request from stacking the same screen twice; opening the first screen gives [].
void TarvikPlayAppDrive::open(const std::string& screen)
{
    const TarvikScreenDoc* root = store->document.peek().firstScreen();
    if (root && root->id == screen) {
        path = std::vector<std::string>{};
        return;
    }
    if (path.peek().empty() || path.peek().back() != screen)
        path.mutate([&](auto& entries) { entries.push_back(screen); });
}

View TarvikPlayAppPreview::framed(Binding<std::vector<std::string>> path) const
{
    const auto app = store;
    const auto walk = drive;
    // Without a drive the app simply follows the path passed in: no cursor, no scrolling on
    // request, and no frames gathered.
    if (!walk)
        return View(TarvikDevicePreview(device, {}, [app, path] {
            return View(TarvikAppRuntimeView(app, path)).coordinateSpace(std::string(TarvikDriveSpace::name));
        }));
    // A window gathers the frames as its frame begins, before the controls that came with it have
    // been laid out: depending on them draws the preview once more, with the frames where they are.
    static_cast<void>(walk->session.targets.get());
    std::vector<TarvikLiveCursor> cursors;
    if (const auto& cursor = walk->session.cursor.get())
        cursors.push_back(*cursor);
    // The target the drive asks to see is scrolled to the middle of whichever scroll view holds it
    // (as far as that goes), clear of the screen's edges and of the cursor's label under it.
    const std::optional<TarvikDriveReveal> reveal = walk->session.reveal.get();
    // Where the marked controls are drawn on the app's screen, and that screen's size. The frames
    // are gathered around the whole preview, once the screen inside it has been laid out.
    const View preview =
        View(TarvikDevicePreview(device, std::move(cursors), [app, walk, reveal] {
            return ScrollViewReader([app, walk, reveal](ScrollViewProxy proxy) {
                       return View(TarvikAppRuntimeView(app, Binding<std::vector<std::string>>(walk->path)))
                           .onChange(reveal, [proxy](const std::optional<TarvikDriveReveal>&,
                                                     const std::optional<TarvikDriveReveal>& asked) {
                               // A reveal that is cleared also arrives here, as none, and leaves
                               // the scroll position where it is.
                               if (asked)
                                   proxy.scrollTo(tarvikDriveScrollId(asked->target), UnitPoint::center());
                           });
                   })
                .coordinateSpace(std::string(TarvikDriveSpace::name))
                .onSizeChange([walk](Size size) {
                    // Size and frames arrive through two callbacks but live in one value. Each
                    // callback copies the present value, replaces its own half and assigns the
                    // whole, so neither loses what the other wrote.
                    TarvikDriveTargets targets = walk->session.targets.peek();
                    targets.size = size;
                    walk->session.targets = std::move(targets);
                });
        })).onPreferenceChange<TarvikDriveTargetKey>([walk](const TarvikDriveTargetKey::Value& frames) {
            TarvikDriveTargets targets = walk->session.targets.peek();
            targets.frames = frames;
            walk->session.targets = std::move(targets);
        });
    // The preview stands alone until the drive has refused something; then a grey line under it
    // lists the refusals, joined by commas and held to two lines.
    const std::vector<std::string>& refused = walk->session.refused.get();
    if (refused.empty())
        return preview;
    return VStack(VStackOptions{.spacing = 8},
                  {
                      preview,
                      Text(TarvikL10n::s("drive.refused", {tarvik::text::joined(refused, ", ")}))
                          .font(Font::system(12))
                          .foregroundStyle(Color::gray)
                          .lineLimit(2),
                  });
}

namespace {

// Falls back for the same documents as `deviceFor`, here to ios where that one answers phone, so
// the code sheet and the export treat an unnamed platform as an iOS app.
TarvikPlatform platformOf(const TarvikAppDocument& document)
{
    if (document.platform)
        if (const auto platform = tarvik::enumFromRawName<TarvikPlatform>(*document.platform))
            return *platform;
    return TarvikPlatform::ios;
}

// The note under the code sheet once the project was exported: where it went and, when the
// project holds files its platform's stack does not build, which ones.
std::string exportNote(const std::filesystem::path& folder, const TarvikAppDocument& document)
{
    std::string note = TarvikL10n::s("code.download.done", {folder.string()});
    const TarvikStack stack = TarvikStack::forPlatform(platformOf(document));
    std::vector<std::string> foreign;
    // A document without sources counts as an empty list, so no foreign files are named and the
    // note says only where the project went.
    for (const TarvikSourceFile& file : stack.foreignFiles(document.sources.value_or(std::vector<TarvikSourceFile>{})))
        foreign.push_back(file.path);
    if (!foreign.empty())
        note += " " + TarvikL10n::s("code.download.foreign", {stack.displayName, tarvik::text::joined(foreign, ", ")});
    return note;
}

// Writes the app's source into a folder on a worker and shows the folder; the note under the code
// sheet says where it went or why it did not.
std::function<void()> exportSourceAction(std::function<void(TarvikViewWork::Work)> start,
                                         std::shared_ptr<TarvikAppStore> app,
                                         std::shared_ptr<TarvikPlayAppWindowActions> window,
                                         Binding<std::optional<std::string>> note)
{
    return [app, window, note, start] {
        // The document is copied when the action runs, so the worker needs nothing from the store
        // and the export holds the app as it was at that moment, even if a changed package
        // replaces it meanwhile.
        const TarvikAppDocument document = app->document.peek();
        start([document, window, note](std::stop_token) -> std::function<void()> {
            try {
                const std::filesystem::path folder = TarvikSourceExport::write(document);
                // Called while still on the worker, because `tarvikShowInFileManager` can wait up
                // to three seconds for an answer. The note is left to the returned function, so it
                // appears after the folder was asked for.
                window->showFolder(folder);
                return [note, text = exportNote(folder, document)] { note.set(text); };
            } catch (const TarvikSourceExportError& error) {
                // The refusal is already a whole sentence.
                return [note, text = std::string(error.what())] { note.set(text); };
            } catch (const std::exception& error) {
                // Other errors carry just a reason, so it is set into a sentence here.
                return [note, text = TarvikL10n::s("code.download.failed", {std::string(error.what())})] {
                    note.set(text);
                };
            }
        });
    };
}

} // namespace

// Asks the desktop's file manager over D-Bus to show the folder as an item, and falls back to
// opening the folder's address. The call blocks for up to the timeout, so it should not be made
// where a pause of three seconds would be felt.
void tarvikShowInFileManager(const std::filesystem::path& folder)
{
    const QString address = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{address} << QString();
    constexpr int fileManagerTimeoutMs = 3000;
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, fileManagerTimeoutMs);
    // Anything but a proper reply takes the fallback: no file manager on the bus, an error from
    // it, or no answer in time.
    if (answer.type() != QDBusMessage::ReplyMessage)
        UrlOpener::shared().open(address.toStdString());
}

View TarvikPlayAppPreview::body(ViewContext& context) const
{
    // With a drive, its own path is used, so the steps of the drive and the links inside the app
    // move the same path; otherwise the path is state of this view.
    const Binding<std::vector<std::string>> path = drive ? Binding<std::vector<std::string>>(drive->path)
                                                         : context.state<std::vector<std::string>>("path");
    const auto immersive = context.state<bool>("immersive", false);
    const auto showsCode = context.state<bool>("showsCode", false);
    const auto note = context.state<std::optional<std::string>>("exportNote", std::nullopt);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const auto app = store;
    const auto window = actions;
    // Read with `get` and not `peek`, so that the view depends on the document and draws again
    // when it is replaced.
    const TarvikPlatform platform = platformOf(store->document.get());
    const std::string deviceName = tarvik::localizedName(device);

    // View state and native window change together: the flag swaps what `body` draws, the action
    // resizes the window. Setting one alone would leave a framed preview on a full screen, or a
    // full-screen view in a small window.
    const auto enterFullScreen = [immersive, window] {
        immersive.set(true);
        window->setFullScreen(true);
    };
    // The host, the preview and the plate of buttons all get this same function, so whichever way
    // full screen is left, both halves are undone.
    const auto leaveFullScreen = [immersive, window] {
        immersive.set(false);
        window->setFullScreen(false);
    };
    // Returning here leaves out the code and versions sheets. The run-on-device sheet can still
    // come up, since `TarvikAppWindowSheets::window` lays the sharing sheets over this whole view.
    if (immersive.get())
        return ZStack(
            {.alignment = Alignment::top},
            {View(
                 TarvikImmersiveHost(leaveFullScreen,
                                     [&] {
                                         return View(TarvikFullscreenDocumentPreview{app, deviceName, leaveFullScreen});
                                     })),
             // The preview's own line names the device for as long as it shows; the plate,
             // which fades, carries only its buttons rather than the name a second time.
             View(TarvikPreviewHUD{std::string(), [window] { window->openRunOnDeviceSheet(); }, leaveFullScreen})
                 .padding(Edge::top, 16)});

    const auto download = exportSourceAction(TarvikViewWork::starter(work.get()), app, window, note);
    // A screen chosen in the code sheet comes up in the preview, as the app's own links open it.
    const auto bringUp = [app, path, showsCode](const TarvikDocumentRef& part) {
        // Parts of the document that are not screens have nothing to bring up, so the sheet stays
        // open on them.
        if (part.kind() != TarvikDocumentRef::Case::screen)
            return;
        const TarvikScreenDoc* root = app->document.peek().firstScreen();
        // Replaces the whole path where the drive's `open` adds to it: from [a, b], choosing c
        // gives [c], and choosing the first screen gives []. The sheet is then closed so that the
        // preview can be seen.
        path.set(root && root->id == part.name() ? std::vector<std::string>{} : std::vector<std::string>{part.name()});
        showsCode.set(false);
    };
    const auto codeSheet = [app, platform, showsCode, note, bringUp, download, window] {
        std::vector<View> content{
            View(TarvikCodeSheet{app->document.peek(), platform, std::nullopt, [showsCode] { showsCode.set(false); },
                                 bringUp, download, [window] { window->openRunOnDeviceSheet(); }})};
        // The line appears once an export has ended with something to say. It is cut in the
        // middle, which keeps both the start of the sentence and the end of a long path readable.
        if (note.get())
            content.push_back(Text(*note.get())
                                  .font(Font::system(12))
                                  .foregroundColor(Color::gray)
                                  .lineLimit(1)
                                  .truncationMode(TruncationMode::middle)
                                  .padding(EdgeInsets{.top = 6, .leading = 16, .bottom = 10, .trailing = 16})
                                  .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                  .id("code.note"));
        return VStack({.spacing = 0}, std::move(content));
    };
    std::vector<View> column{framed(path), View(TarvikAgentOutputActions{platform, enterFullScreen,
                                                                         [showsCode, note] {
                                                                             // Clears what an earlier export said, so the sheet
                                                                             // opens without a stale note.
                                                                             note.set(std::nullopt);
                                                                             showsCode.set(true);
                                                                         },
                                                                         [window] { window->openRunOnDeviceSheet(); },
                                                                         [window] { window->openWebPublishSheet(); }})
                                               .frame({.height = actionsHeight, .maxWidth = 480})};
    // Inserting at index 1 puts the line between the preview and the actions, whatever is appended
    // to the column later. The pointer is null in windows opened by `TarvikAppWindows::open`;
    // where it is set, the line comes and goes as the watched package changes.
    if (recorded && recorded->get())
        column.insert(column.begin() + 1, Text(TarvikL10n::s("preview.recorded"))
                                              .font(Font::system(12))
                                              .foregroundStyle(Color::gray)
                                              .multilineTextAlignment(TextAlignment::center)
                                              .id("preview.recorded"));
    // Windows opened by `TarvikAppWindows::open` pass no history and end here, without strip or
    // versions sheet.
    if (!history)
        return VStack({.spacing = actionsGap}, std::move(column)).padding(margin).sheet(showsCode, codeSheet);

    const auto showsVersions = context.state<bool>("showsVersions", false);
    const auto kept = history;
    const std::vector<TarvikVersion> versions = kept->versions();
    // With a single version there is nothing to go back to, so the strip shows from the second one
    // on.
    if (versions.size() >= 2)
        column.push_back(
            View(TarvikVersionsStrip{versions, [showsVersions] { showsVersions.set(true); }}).frame({.maxWidth = 480}));
    const auto versionsSheet = [kept, app, showsVersions] {
        return View(TarvikVersionsSheet{kept->versions(),
                                        [kept, app, showsVersions](const TarvikVersion& version) {
                                            // When the history has no document for the chosen
                                            // version, the store is left as it is; the sheet
                                            // closes either way. Going back replaces the document
                                            // without keeping a new version.
                                            if (auto document = kept->makeCurrent(version.id))
                                                app->replace(std::move(*document), true);
                                            showsVersions.set(false);
                                        },
                                        [showsVersions] { showsVersions.set(false); }});
    };
    return VStack({.spacing = actionsGap}, std::move(column))
        .padding(margin)
        .sheet(showsCode, codeSheet)
        .sheet(showsVersions, versionsSheet);
}

std::shared_ptr<TarvikPlayAppWindowActions> TarvikPlayAppWindowActions::forApp(
    const std::shared_ptr<TarvikAppStore>& store)
{
    // `setFullScreen` is not filled in here, because it needs the native window, which is made
    // later from a view that already holds these actions. The two sheet actions hold the store
    // weakly, so keeping the actions does not keep the app.
    auto actions = std::make_shared<TarvikPlayAppWindowActions>();
    actions->showFolder = tarvikShowInFileManager;
    // The sheets belong to the window that plays the store's app; a store no window plays any more
    // opens nothing.
    actions->openWebPublishSheet = [played = std::weak_ptr<TarvikAppStore>(store)] {
        if (const auto store = played.lock())
            presentWebPublish(store);
    };
    actions->openRunOnDeviceSheet = [played = std::weak_ptr<TarvikAppStore>(store)] {
        if (const auto store = played.lock())
            presentRunOnDevice(store);
    };
    return actions;
}

// Has to run before anything asks for full screen; both `playInWindow` and
// `TarvikAppWindows::open` call it before they show the window.
void TarvikPlayAppWindowActions::joinWindow(WindowHost& window)
{
    // The window may be gone before the views that ask for full screen are.
    setFullScreen = [shown = QPointer<QWindow>(window.window())](bool on) {
        if (!shown)
            return;
        if (on)
            shown->showFullScreen();
        else
            shown->showNormal();
    };
}

// Invalid bytes are replaced first, so that the search for hidden characters works on valid text.
// A version named 2 with the message "Add a list" gives "Version 2: Add a list".
std::string tarvikVersionLine(const TarvikVersion& version)
{
    // Messages come from briefs and from models' app names: shown as what they are on a terminal.
    return "Version " + version.name + ": " +
           tarvik::text::showingHiddenCharacters(tarvik::text::replacingInvalidUtf8(version.message));
}

int playInWindow(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device,
                 std::shared_ptr<TarvikPlayAppDrive> drive, const std::optional<std::filesystem::path>& package,
                 std::FILE* out)
{
    // A made app's window says where the app is kept.
    std::string title = store->document.peek().name;
    // An app named Notes kept in /home/me/apps/notes is titled "Notes — /home/me/apps/notes";
    // other packages show the name alone.
    if (package && TarvikMadeApps::isKept(*package))
        title += " \u2014 " + package->parent_path().string();
    // Where a shared app opened from this window (its run-on-device link) gets its own window.
    TarvikAppWindows opened;
    auto actions = TarvikPlayAppWindowActions::forApp(store);
    // A second reference, because `store` is moved into the view further down while the sheets and
    // the watch still need the app.
    const auto played = store;
    auto history = std::make_shared<TarvikVersionHistory>();
    const auto print = [out](const TarvikVersion& version) {
        std::fprintf(out, "%s\n", tarvikVersionLine(version).c_str());
        // Flushed line by line, so that a program reading through a pipe sees a version when it is
        // made and not when the process ends.
        std::fflush(out);
    };
    // The document the window starts with is the first version. Its brief is looked up by the
    // bytes the package holds now; without a package there is none.
    print(history->keep(store->document.peek(), package ? TarvikPackageBriefs::forPackage(*package) : std::nullopt));
    auto recorded = std::make_shared<tarvik::views::Tracked<bool>>(package &&
                                                                   TarvikPackageBriefs::packageWasRecorded(*package));
    std::optional<TarvikPackageWatch> watch;
    // Watching starts after the first version was kept, and the watch's timer and file events need
    // the event loop, so later versions follow it in order.
    if (package)
        watch.emplace(*package, [played, history, print, recorded](TarvikPackageWatch::Change change) {
            // The same app written again (another layout of the file) is no new version.
            if (change.document == played->document.peek())
                return;
            // The store is given the document before the last line moves it into the history; the
            // other way round it would receive an emptied one.
            played->replace(change.document, true);
            recorded->set(change.recorded);
            print(history->keep(std::move(change.document), change.brief));
        });
    // Declared after everything its views and actions use, so on return the window is destroyed
    // first, ahead of the watch, the history and `opened`.
    WindowHost window(
        TarvikAppWindowSheets::window(
            View(TarvikPlayAppPreview{std::move(store), device, std::move(drive), actions, history, recorded}), played),
        {.title = title,
         .defaultSize = TarvikPlayAppPreview::windowSize(device),
         .minimumSize = {240, 320},
         .environment = TarvikDesktopAppearance::read().environment()});
    actions->joinWindow(window);
    window.show();
    // Closing the window ends the process.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // The locals above stay alive for as long as the loop runs, and its exit code becomes the
    // result.
    return QGuiApplication::exec();
}
