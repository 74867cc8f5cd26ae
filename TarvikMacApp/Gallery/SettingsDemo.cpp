/*
 * Joins the settings screen to the desktop's model and to values kept only for this run. Each
 * `body` call reads the library, the sign-in stage and the wallet afresh and hands the screen
 * callbacks that write back to them or open other gallery pages by their argument. Deleting the
 * account is the one slow action: a worker does it, and its outcome either signs the person out or
 * sets a notice. The model sheet and the notice's alert are wrapped around the screen, both driven
 * by view state.
 */
#include "TarvikMacApp/Gallery/SettingsDemo.hpp"

#include "TarvikMacApp/Gallery/ProfileDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/Supabase/ChatSyncError.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"
#include "TarvikUI/Composer/ModelSheet.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"

#include <exception>

using namespace tarvik::views;

namespace {

// Kept for the run: this desktop has no haptics and no setting for who may add the person.
Tracked<bool>& settingsRunHaptics()
{
    // A static `Tracked` value lets the binding outlive a single page, so a switch keeps its
    // position when the window is closed and opened again.
    static Tracked<bool> haptics{true};
    return haptics;
}

Tracked<bool>& settingsRunAnyoneCanAdd()
{
    static Tracked<bool> anyone{false};
    return anyone;
}

// Reads the shared appearance in its own `body`, so the choice is looked up whenever this wrapper
// is built. Without a scheme for that choice, the content keeps the one it inherits.
struct GallerySchemed {
    View content;

    View body(ViewContext&) const
    {
        const auto scheme = TarvikAppearanceCases::colorScheme(TarvikGalleryAppearance::shared().appearance.get());
        if (!scheme)
            return content;
        return content.environment<ColorSchemeKey>(*scheme);
    }
};

// What went wrong with a deletion, for the person.
std::string settingsDeleteProblem(const std::exception_ptr& failure)
{
    // The stored exception is thrown again just to sort it by type: a sync error may bring its own
    // description, and anything else gets the general sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const TarvikChatSyncError& error) {
        return error.errorDescription().value_or(TarvikL10n::s("account.delete.failed"));
    } catch (...) {
        return TarvikL10n::s("account.delete.failed");
    }
}

struct SettingsPage {
    TarvikMacModel* central;
    TarvikSettingsDemo::Host host;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        TarvikMacModel* model = central;
        const auto showModels = context.state<bool>("showModels", false);
        const auto notice = context.state<std::optional<std::string>>("notice", std::nullopt);
        const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work",
                                                                         TarvikViewWork::make(context.poster()));
        const auto& settings = model->library.get().settings;
        const auto& stage = model->auth.stage();
        const bool signedIn = stage.kind == TarvikOrbAuth::Stage::Kind::signedIn;
        const auto open = host.openGallery;

        // Stays empty while signed out, so the screen receives no deletion action then.
        std::function<void()> deleteAccount;
        if (signedIn) {
            const auto start = TarvikViewWork::starter(work.get());
            deleteAccount = [model, start, client = host.client, notice] {
                start([model, client, notice](std::stop_token stop) -> std::function<void()> {
                    // The failure is caught on the worker and carried to the returned function, so
                    // no exception leaves the worker's body.
                    std::exception_ptr failure;
                    try {
                        const auto token = model->auth.accessToken(stop);
                        // Thrown inside the `try`, so a missing token takes the same path to the
                        // notice as a failed request.
                        if (!token)
                            throw TarvikChatSyncError::signedOut();
                        TarvikSupabaseSession::deleteAccount(*client, *token, stop);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    // After a stop request the outcome is dropped: no notice is set and nobody is
                    // signed out by this function.
                    if (stop.stop_requested())
                        return [] {};
                    // Signing out waits for a deletion that raised nothing. After a failure the
                    // person stays signed in and can try again.
                    return [model, notice, failure] {
                        if (failure)
                            notice.set(settingsDeleteProblem(failure));
                        else
                            model->auth.signOut();
                    };
                });
            };
        }

        // The email and the deletion follow the sign-in stage, while the name, handle and picture
        // come from the settings and show when signed out too. An unknown balance is shown as 0.
        const View screen(TarvikSettingsScreen{
            .appearance = Binding<TarvikAppearance>(TarvikGalleryAppearance::shared().appearance),
            .hapticsEnabled = Binding<bool>(settingsRunHaptics()),
            .accountName = settings.displayName,
            .accountEmail = signedIn ? stage.text : std::string(),
            .accountHandle = settings.handle,
            .onProfile = [open] { open("-demoProfile"); },
            .onUsage = [open] { open("-demoUsage"); },
            .onPairMac = [open] { open("-demoPairing"); },
            .anyoneCanAdd = Binding<bool>(settingsRunAnyoneCanAdd()),
            .accountPictureURL = settings.avatarPath
                                     ? std::optional(TarvikProfileDemo::fileAddress(*settings.avatarPath))
                                     : std::nullopt,
            .creditsLeft = model->wallet.balance().value_or(0),
            .modelName = settings.modelName,
            .modelEffort = std::string(),
            .version = TarvikSettingsScreen::bundleVersionWithBuild(),
            .onBack = close,
            .onOpenModels = [showModels] { showModels.set(true); },
            .onOpenIntegrations = [open] { open("-demoIntegrations"); },
            .onSignOut = [model] { model->auth.signOut(); },
            .onDeleteAccount = deleteAccount,
        });
        // The sheet wraps the finished screen and opens when `showModels` turns true. A choice is
        // saved by its name, the same value from which the current model is rebuilt here.
        const View withModels = tarvik::withModelSheet(
            screen, showModels, TarvikModel::sample(settings.modelName),
            [model](const TarvikModel& chosen) {
                model->library.mutate(
                    [&chosen](TarvikMacLibrary& library) { library.settings.modelName = chosen.name; });
            },
            // The settings keep no effort.
            [](const TarvikModel&, const std::string&) {});
        // Derives the alert's visibility from the notice, so text and flag can't disagree. Closing
        // the alert clears the notice; a set to true is ignored, because there would be no text to
        // show.
        const Binding<bool> noticeShown([notice] { return notice.get().has_value(); },
                                        [notice](bool shown) {
                                            if (!shown)
                                                notice.set(std::nullopt);
                                        });
        return withModels.alert(notice.get().value_or(std::string()), noticeShown,
                                {AlertButton{TarvikL10n::s("common.ok"), ButtonRole::none, {}}});
    }
};

} // namespace

TarvikGalleryAppearance& TarvikGalleryAppearance::shared()
{
    static TarvikGalleryAppearance appearance;
    return appearance;
}

View TarvikGalleryAppearance::applied(View content)
{
    return View(GallerySchemed{std::move(content)});
}

// The page keeps the model's address, and its callbacks and worker use it too, so the model must
// outlive them all. The host and `close` are moved into the page.
View TarvikSettingsDemo::make(TarvikMacModel& model, Host host, std::function<void()> close)
{
    return View(SettingsPage{&model, std::move(host), std::move(close)});
}
