/*
 * Runs the browser sign-in for an account connector, stores the tokens it brings, and shows the
 * sheet that starts and ends such a connection. An attempt has two steps: signIn obtains a
 * session, then keep stores its tokens and tries a first read where the kind allows one. Both run
 * inside guarded, which turns exceptions into an Outcome. The static connect runs the steps in a
 * row and blocks, while body spreads them over two kinds of background work, so that closing the
 * sheet can stop the sign-in but not the storing. State is set in the functions that the workers
 * return.
 */
#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace {

std::string identifier(TarvikConnectorKind kind)
{
    return std::string(tarvik::connectorKind::id(kind));
}

// Ends a failed attempt: closes the sign-in, notes the reason in the trail, removes both tokens
// and hands the reason back as the failure line. As either step can end here, tokens from an
// earlier connection go too.
TarvikOAuthConnectorSheet::Outcome failedWith(TarvikConnectorKind kind, const std::string& description)
{
    TarvikSupabaseAuth::shared().closeSignIn();
    TarvikSupabaseAuth::trail(identifier(kind) + ": FAILED — " + description);
    // A connection that could not be proved is not left half made.
    TarvikOAuthConnectorSheet::disconnect(kind);
    return {std::nullopt, description};
}

// One step of an attempt, its failures turned into what the sheet says.
TarvikOAuthConnectorSheet::Outcome guarded(TarvikConnectorKind kind,
                                           const std::function<TarvikOAuthConnectorSheet::Outcome()>& step)
{
    const std::string id = identifier(kind);
    try {
        return step();
    } catch (const TarvikSupabaseError& error) {
        // Giving up is not a failure: the outcome stays empty, so the sheet shows no line, and the
        // stored tokens are not touched.
        if (error.kind() == TarvikSupabaseError::Kind::cancelled) {
            TarvikSupabaseAuth::trail(id + ": cancelled");
            TarvikSupabaseAuth::shared().closeSignIn();
            return {};
        }
        return failedWith(kind, error.errorDescription().value_or(error.what()));
    } catch (const TarvikConnectorError& error) {
        return failedWith(kind, error.errorDescription());
    } catch (const std::exception& error) {
        // The general handler has to stay last, since handlers are tried in order and the ones
        // above give the text meant for the person.
        return failedWith(kind, error.what());
    }
}

// The browser sign-in, which stops with `stop`; `session` is set when it succeeded, else the
// outcome says why not.
TarvikOAuthConnectorSheet::Outcome signIn(TarvikConnectorKind kind, std::stop_token stop,
                                          std::optional<TarvikSupabaseAuth::ProviderSession>& session)
{
    TarvikSupabaseAuth::trail("--- connecting " + identifier(kind) + " ---");
    return guarded(kind, [&]() -> TarvikOAuthConnectorSheet::Outcome {
        auto& auth = TarvikSupabaseAuth::shared();
        // Outlook is picked out first because the next branch sends every remaining OAuth kind to
        // Google. A kind that signs in nowhere throws, and guarded makes that the failure line.
        if (kind == TarvikConnectorKind::outlook)
            session = auth.connectAzure(TarvikOAuthConnectorSheet::scopes(kind), stop);
        else if (tarvik::connectorKind::usesOAuth(kind))
            session = auth.connectGoogle(TarvikOAuthConnectorSheet::scopes(kind), stop);
        else
            throw TarvikConnectorError::failed(TarvikL10n::s("connector.oauth.reason"));
        return {};
    });
}

// Keeps the signed-in session's tokens in the keychain and proves them with a first read.
TarvikOAuthConnectorSheet::Outcome keep(TarvikConnectorKind kind, const TarvikSupabaseAuth::ProviderSession& session)
{
    return guarded(kind, [&]() -> TarvikOAuthConnectorSheet::Outcome {
        TarvikSupabaseAuth::trail(identifier(kind) + ": got an account token, saving it");
        // The tokens are stored before the proof because the connector below is handed no session.
        // If the proof throws, guarded removes them again.
        TarvikKeychain::set(session.providerToken, tarvik::connectorKind::keychainAccount(kind));
        // An answer without a refresh token leaves the secondary account as it is. Passing the
        // empty value on to set would remove what is kept there.
        if (session.providerRefreshToken && !session.providerRefreshToken->empty())
            TarvikKeychain::set(*session.providerRefreshToken, tarvik::connectorKind::secondaryAccount(kind));

        std::string name = tarvik::connectorKind::title(kind);
        // Gmail is granted sending only, so nothing can be read to prove it.
        if (tarvik::connectorKind::provesItselfByReading(kind)) {
            const auto client = TarvikConnectorRegistry::shared().connector(kind);
            if (!client)
                throw TarvikConnectorError::notConnected();
            // An empty query serves as the proof: what counts is that search does not throw. If
            // the first item is titled "Budget", the success line names "Budget"; with no items it
            // keeps the connector's title.
            if (const auto items = client->search(""); !items.empty())
                name = items.front().title;
        }
        return {TarvikL10n::s("connector.oauth.connected", {name}), std::nullopt};
    });
}

} // namespace

std::vector<std::string> TarvikOAuthConnectorSheet::scopes(TarvikConnectorKind kind)
{
    // Google's permissions are full addresses, so the short name is put after this prefix.
    // Microsoft's are passed as they stand, and offline_access among them is what asks for a
    // refresh token.
    const std::string google = "https://www.googleapis.com/auth/";
    switch (kind) {
    case TarvikConnectorKind::drive: return {google + "drive.file"};
    case TarvikConnectorKind::calendar: return {google + "calendar.events"};
    case TarvikConnectorKind::gmail: return {google + "gmail.send"};
    case TarvikConnectorKind::outlook:
        return {"openid", "profile", "email", "offline_access", "Mail.Read", "Mail.Send"};
    default: return {};
    }
}

TarvikOAuthConnectorSheet::Outcome TarvikOAuthConnectorSheet::connect(TarvikConnectorKind kind, std::stop_token stop)
{
    std::optional<TarvikSupabaseAuth::ProviderSession> session;
    auto outcome = signIn(kind, stop, session);
    // The session decides, not the outcome: signIn returns the same empty Outcome for success and
    // for cancelling, and only success sets the session.
    return session ? keep(kind, *session) : outcome;
}

// Both accounts are cleared together, since a refresh token left behind could still bring new
// access.
void TarvikOAuthConnectorSheet::disconnect(TarvikConnectorKind kind)
{
    TarvikKeychain::remove(tarvik::connectorKind::keychainAccount(kind));
    TarvikKeychain::remove(tarvik::connectorKind::secondaryAccount(kind));
}

tarvik::views::View TarvikOAuthConnectorSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    namespace parts = tarvik::connectorSheet;
    const auto busy = context.state<bool>("busy", false);
    // At most one of result and failure is meant to be set. Both are cleared when an attempt
    // starts and filled from a single Outcome at its end.
    const auto result = context.state<std::optional<std::string>>("result", std::nullopt);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
    // Whether the keychain holds the kind's token; unknown until it answers.
    const auto stored = context.state<std::optional<bool>>("stored", std::nullopt);
    // Holds the background work that belongs to this sheet. It is kept in the view's state so that
    // later calls of body go on using the same one.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const std::string id = identifier(kind);

    std::vector<View> children{Text(TarvikL10n::s(id + ".intro"))
                                   .font(Typography::body())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .fixedSize(false, true)};
    if (result.get())
        children.push_back(parts::statusLine(context, "checkmark.circle", *result.get(), Typography::body()));
    else if (failure.get())
        children.push_back(parts::statusLine(context, "exclamationmark.circle", *failure.get(), Typography::body()));

    const auto start = TarvikViewWork::starter(work.get());
    const std::string account = tarvik::connectorKind::keychainAccount(kind);
    // Whether a token is kept is asked once, on a worker when the sheet appears: a keyring may
    // answer slowly or never, and the window goes on meanwhile.
    const auto load = [start, stored, account] {
        // An answer already known is not asked for again when the sheet appears once more.
        if (stored.get())
            return;
        start([stored, account](std::stop_token) -> std::function<void()> {
            // The slow read happens here on the worker; the function returned below carries just
            // the yes or no back to set the state.
            const bool kept = tarvik::hosted::storedToken(account).has_value();
            return [stored, kept] {
                // An attempt that ended first knows better.
                if (!stored.get())
                    stored.set(kept);
            };
        });
    };
    // The browser sign-in stops with the sheet, but once it succeeded the tokens are kept, proved
    // and removed on work that outlives the sheet: closing it neither loses the change nor waits
    // for the keyring.
    const auto lasting = TarvikViewWork::lastingStarter(context, work.get());
    // Copies of the members are taken for the closures below, which may run after this sheet value
    // is gone and so must not refer to it.
    const auto changed = onConnectionChanged;
    const TarvikConnectorKind connecting = kind;
    children.push_back(
        parts::actionButton(context, TarvikL10n::s(id + ".connect"), busy.get(), busy.get() ? 0.7 : 1, !busy.get(),
                            [start, lasting, changed, connecting, account, busy, result, failure, stored] {
                                // Set before the work starts, so the button is disabled and the
                                // old message is gone while the browser is open.
                                busy.set(true);
                                failure.set(std::nullopt);
                                result.set(std::nullopt);
                                start([=](std::stop_token stop) -> std::function<void()> {
                                    std::optional<TarvikSupabaseAuth::ProviderSession> session;
                                    auto outcome = signIn(connecting, stop, session);
                                    // Without a session nothing new was stored, so the attempt
                                    // ends here with the failure line, or with no line when it was
                                    // cancelled.
                                    if (!session)
                                        return [outcome, busy, result, failure] {
                                            result.set(outcome.result);
                                            failure.set(outcome.failure);
                                            busy.set(false);
                                        };
                                    // The session is a local of the worker function, so the next
                                    // step takes a copy. That step starts the lasting work only
                                    // after the sign-in has returned, and busy stays true across
                                    // the gap.
                                    return [=, signedIn = *session] {
                                        lasting([=](std::stop_token) -> std::function<void()> {
                                            auto kept = keep(connecting, signedIn);
                                            // Asked of the keychain again rather than taken from
                                            // the outcome: a failed proof has removed the tokens,
                                            // and a write may have been refused without an error.
                                            const bool keptNow = tarvik::hosted::storedToken(account).has_value();
                                            return [kept, keptNow, busy, result, failure, stored, changed] {
                                                result.set(kept.result);
                                                failure.set(kept.failure);
                                                stored.set(keptNow);
                                                busy.set(false);
                                                // Runs last, after a failed proof as well as a
                                                // success, because either may have changed the
                                                // stored tokens.
                                                changed();
                                            };
                                        });
                                    };
                                });
                            }));
    // Three cases: while the keychain has not answered a progress view stands here, a kept token
    // gives the disconnect button, and no token gives nothing.
    if (!stored.get()) {
        children.push_back(ProgressView().frame({.maxWidth = infinity, .minHeight = 44}));
    } else if (*stored.get()) {
        const auto dismiss = onDismiss;
        children.push_back(
            parts::disconnectButton(context, [lasting, changed, connecting, result, failure, stored, dismiss] {
                // The removal is handed to lasting work, so dismiss below can close the sheet at
                // once. The callback is returned from the worker and therefore runs only after
                // both tokens were removed.
                lasting([connecting, changed](std::stop_token) -> std::function<void()> {
                    disconnect(connecting);
                    return changed;
                });
                result.set(std::nullopt);
                failure.set(std::nullopt);
                // Set without waiting for the removal, which takes the button away at once. It
                // also keeps a slower first load from overwriting the state, since load only fills
                // an unknown one.
                stored.set(false);
                dismiss();
            }));
    }
    children.push_back(Spacer());

    return View(TarvikSheet{tarvik::connectorKind::title(kind), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(Edge::horizontal, 20)
                                .padding(Edge::top, 12)
                                .onAppear(load)});
}
