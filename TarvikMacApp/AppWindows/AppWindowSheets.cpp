/*
 * Adds two sheets to an app window, one to publish the app to the web and one to run it on a
 * device, and does the publishing behind them. window creates the shared state, registers it under
 * the app's store and binds the sheets to its flags; the free functions at the end find it by that
 * store and raise a flag. Publishing starts from a copy of the document, and its outcome is
 * applied only in the job that the work returns. The sheet closures own the state, while the
 * register only points to it.
 */
#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"

#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/Sharing/RunOnDeviceSheet.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikUI/Sharing/WebPublishSheet.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <map>

using namespace tarvik::views;

namespace {

// The sheets of the open app windows, by the store of their app.
std::map<const TarvikAppStore*, std::weak_ptr<TarvikAppWindowSheets>>& appWindowSheets()
{
    // Weak pointers, so that an entry here does not keep the state of a closed window alive.
    static std::map<const TarvikAppStore*, std::weak_ptr<TarvikAppWindowSheets>> sheets;
    return sheets;
}

// The sentence for a publish that did not go through.
std::string publishFailure(const std::exception& error)
{
    // A share error brings its own sentence; any other error has its text put after a general one.
    if (const auto* share = dynamic_cast<const TarvikShareError*>(&error))
        return share->errorDescription();
    return "The app could not be published: " + std::string(error.what());
}

} // namespace

TarvikAppWindowSheets::TarvikAppWindowSheets(std::shared_ptr<TarvikAppStore> store)
    : m_store(std::move(store)), m_work(tarvik::MainQueue::shared().poster())
{}

TarvikAppWindowSheets::~TarvikAppWindowSheets()
{
    // This object's own weak pointer has expired by the time its destructor runs. An entry that
    // has not expired belongs to a newer window of the same store and must stay.
    auto& sheets = appWindowSheets();
    if (const auto found = sheets.find(m_store.get()); found != sheets.end() && found->second.expired())
        sheets.erase(found);
}

std::shared_ptr<TarvikAppWindowSheets> TarvikAppWindowSheets::of(const std::shared_ptr<TarvikAppStore>& store)
{
    const auto found = appWindowSheets().find(store.get());
    // An entry whose owner is gone gives null, the same answer as no entry.
    return found == appWindowSheets().end() ? nullptr : found->second.lock();
}

void TarvikAppWindowSheets::presentWebPublish()
{
    // The other sheet is lowered first, so the two flags are not left raised together;
    // presentRunOnDevice does the same the other way round.
    showsRunOnDevice = false;
    showsWebPublish = true;
}

void TarvikAppWindowSheets::presentRunOnDevice()
{
    showsWebPublish = false;
    // Cleared before the sheet is shown, so it does not open with the link or failure of an
    // earlier request.
    runLink = std::nullopt;
    runFailure = std::nullopt;
    showsRunOnDevice = true;
    // Numbers the requests so that only the latest may report. If the sheet is opened twice, the
    // first holds 1 and the counter stands at 2, so a late answer to the first is dropped.
    const int request = ++m_runRequest;
    // Copied before the work starts, so edits made meanwhile do not reach this publish and the
    // work does not read the store.
    const TarvikAppDocument document = m_store->document.peek();
    m_work.start([this, request, document](std::stop_token stop) -> tarvik::WorkHandoff::Job {
        std::optional<std::string> link;
        std::optional<std::string> failure;
        try {
            link = TarvikShareClient::publish(document, stop);
        } catch (const std::exception& error) {
            // A stopped publish was not a failure to report, so its job is empty and both fields
            // stay as they are.
            if (stop.stop_requested())
                return {};
            failure = publishFailure(error);
        }
        return [this, request, link, failure] {
            // Compared when the job runs, not when the publish ends, because a newer request may
            // have started in between.
            if (request != m_runRequest)
                return;
            runLink = link;
            runFailure = failure;
        };
    });
}

View TarvikAppWindowSheets::window(View content, const std::shared_ptr<TarvikAppStore>& store)
{
    auto sheets = std::make_shared<TarvikAppWindowSheets>(store);
    // A second window for the same store takes over the entry, and of then finds the newer state.
    appWindowSheets()[store.get()] = sheets;
    // A plain pointer, valid because the sheet closure that holds work also holds the shared
    // state.
    TarvikAppWindowSheets* self = sheets.get();
    const auto work = [self](const std::string& name, std::function<void(TarvikWebPublishSheet::PublishResult)> done) {
        const TarvikAppDocument document = self->m_store->document.peek();
        // The sheet's callback runs only inside the returned job, with either the address or a
        // failure sentence. After a stop it is not called at all.
        self->m_work.start([document, name, done](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            try {
                const std::string address = TarvikShareClient::publish(document, name, stop);
                return [done, address] { done(address); };
            } catch (const std::exception& error) {
                if (stop.stop_requested())
                    return {};
                return [done, failure = publishFailure(error)] { done(TarvikPublishFailure(failure)); };
            }
        });
    };
    return content
        .sheet(Binding<bool>(self->showsWebPublish),
               [sheets, work] {
                   TarvikAppWindowSheets* shown = sheets.get();
                   return View(TarvikWebPublishSheet{
                                   .documentName = shown->m_store->document.peek().name,
                                   .onPublish = work,
                                   .onCopy = [](const std::string& address) { Pasteboard::setString(address); },
                                   .onOpen = [](const std::string& address) { UrlOpener::shared().open(address); },
                                   .onClose = [shown] { shown->showsWebPublish = false; },
                               })
                       .presentationDetents({PresentationDetent::medium()})
                       .presentationCornerRadius(28);
               })
        .sheet(Binding<bool>(self->showsRunOnDevice), [sheets] {
            TarvikAppWindowSheets* shown = sheets.get();
            // Read once for each build of the sheet, so the buttons act on the same link that this
            // sheet shows.
            const auto link = shown->runLink.get();
            return View(TarvikRunOnDeviceSheet{
                            .documentName = shown->m_store->document.peek().name,
                            .shareURL = link,
                            .failure = shown->runFailure.get(),
                            .onClose = [shown] { shown->showsRunOnDevice = false; },
                            .onOpenInTarvik =
                                [link, kept = std::weak_ptr<TarvikAppWindowSheets>(sheets)] {
                                    // Opening needs both the windows object and a code taken from
                                    // the link. While the link is still missing, the button does
                                    // nothing.
                                    auto* windows = TarvikAppWindows::current();
                                    const auto code = link ? TarvikShareClient::code(*link) : std::nullopt;
                                    if (!windows || !code)
                                        return;
                                    // Why the app did not open is said where the link is.
                                    windows->openShared(*code, [kept](const std::string& failure) {
                                        // The answer may come after the window has closed. The
                                        // weak pointer then gives null and the sentence is
                                        // dropped.
                                        if (const auto sheet = kept.lock())
                                            sheet->runFailure = failure;
                                    });
                                },
                            .onShare =
                                [link] {
                                    // Until publishing has given a link, the pasteboard keeps what
                                    // it holds.
                                    if (link)
                                        Pasteboard::setString(*link);
                                },
                        })
                .presentationCornerRadius(28);
        });
}

void presentWebPublish(const std::shared_ptr<TarvikAppStore>& store)
{
    // A store without an open window has no sheets, and the request is then ignored without a
    // message.
    if (const auto sheets = TarvikAppWindowSheets::of(store))
        sheets->presentWebPublish();
}

void presentRunOnDevice(const std::shared_ptr<TarvikAppStore>& store)
{
    if (const auto sheets = TarvikAppWindowSheets::of(store))
        sheets->presentRunOnDevice();
}
