/*
 * Keeps a list of open windows, each a host paired with an event filter that hears it close.
 * `open` builds the host, ties the full-screen action to it, and only then stores and shows it; a
 * close event posts the entry's removal to the main queue. A shared app is fetched on a worker,
 * and the job that comes back goes through the same `open`, while a failure turns into a sentence
 * for the caller.
 */
#include "TarvikMacApp/AppWindows/AppWindows.hpp"

#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"
#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/AppWindows/PlayAppWindow.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QEvent>
#include <QObject>
#include <QWindow>

namespace {

TarvikAppWindows* installedAppWindows = nullptr;

} // namespace

// Hears a window close, and lets it go once the event is done with its views.
class TarvikAppWindows::CloseWatcher final : public QObject {
public:
    CloseWatcher(std::function<void()> closed) : m_closed(std::move(closed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback destroys this very filter along with the host, so it is posted to run later
        // and not called from inside the event's delivery.
        if (event->type() == QEvent::Close)
            tarvik::MainQueue::shared().post(m_closed);
        // The base class answers false, so the close still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_closed;
};

TarvikAppWindows::TarvikAppWindows() : m_work(tarvik::MainQueue::shared().poster())
{
    installedAppWindows = this;
}

TarvikAppWindows::~TarvikAppWindows()
{
    // If another object was installed since, its pointer stays; only the one still installed
    // clears it.
    if (installedAppWindows == this)
        installedAppWindows = nullptr;
}

TarvikAppWindows* TarvikAppWindows::current()
{
    return installedAppWindows;
}

void TarvikAppWindows::open(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device)
{
    const std::string title = store->document.peek().name;
    auto actions = TarvikPlayAppWindowActions::forApp(store);
    auto host = std::make_unique<tarvik::views::WindowHost>(
        TarvikAppWindowSheets::window(tarvik::views::View(TarvikPlayAppPreview{store, device, nullptr, actions}),
                                      store),
        tarvik::views::WindowOptions{.title = title,
                                     .defaultSize = TarvikPlayAppPreview::windowSize(device),
                                     .minimumSize = {240, 320},
                                     .environment = TarvikDesktopAppearance::read().environment()});
    // The host's address does not change when its unique_ptr moves into the list, so this pointer
    // can identify the entry later.
    tarvik::views::WindowHost* shown = host.get();
    actions->joinWindow(*shown);
    // The posted removal may run after this object is gone; the expired weak pointer then stops it
    // before `this` is touched.
    auto watcher = std::make_unique<CloseWatcher>([this, alive = std::weak_ptr<bool>(m_alive), shown] {
        if (!alive.lock())
            return;
        m_windows.remove_if([shown](const Entry& entry) { return entry.host.get() == shown; });
    });
    shown->window()->installEventFilter(watcher.get());
    // `Entry` declares the watcher after the host, so the watcher is destroyed first and Qt drops
    // it from the window's filters.
    m_windows.push_back({std::move(host), std::move(watcher)});
    shown->show();
}

std::string TarvikAppWindows::fetchFailure(const std::exception& error)
{
    // Share errors and budget refusals are passed on in their own words; the kinds below get a
    // sentence around them or in their place.
    if (const auto* share = dynamic_cast<const TarvikShareError*>(&error))
        return share->errorDescription();
    if (dynamic_cast<const TarvikDocumentBudget::Refusal*>(&error))
        return error.what();
    if (dynamic_cast<const tarvik::json::DecodeError*>(&error))
        return "The shared app could not be read, so it was not opened.";
    if (dynamic_cast<const tarvik::http::Error*>(&error))
        return "The shared app could not be fetched: " + std::string(error.what());
    return "The shared app could not be opened: " + std::string(error.what());
}

void TarvikAppWindows::openShared(const std::string& code, std::function<void(const std::string&)> onFailure)
{
    m_work.start([this, code, onFailure = std::move(onFailure)](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        try {
            auto document = TarvikShareClient::fetch(code, stop);
            return [this, document = std::move(document)]() mutable {
                const TarvikPreviewDevice device = TarvikPlayAppPreview::deviceFor(document);
                open(std::make_shared<TarvikAppStore>(std::move(document)), device);
            };
        } catch (const std::exception& error) {
            // After a stop was asked for, the empty job means `onFailure` is not called.
            if (stop.stop_requested())
                return {};
            return [onFailure, failure = fetchFailure(error)] { onFailure(failure); };
        }
    });
}
