/*
 * Shows the sheet where a connector's key is typed, tested and disconnected. The first body shows
 * a spinner while a worker reads the keychain; the bodies after that show the fields, filled from
 * what was kept. Testing writes the typed values to the keychain, runs one search through the
 * connector and puts the former values back if that search fails. Workers do the slow keychain and
 * network calls and return a function that updates the sheet's state, from which the next body is
 * built.
 */
#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace keyConnectorSheetViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// A label over a field on the sheet's rounded fill.
View fieldBlock(ViewContext& context, const std::string& label, View field)
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(label).font(Typography::sectionLabel()).foregroundColor(tarvik::themed(context, Colors::textSecondary())),
         field.font(Typography::code())
             .padding(12)
             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
             .background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnSheet())))});
}

// What proving a key found: the line saying what the connector reached, or the problem.
struct KeyProof {
    // Each return of keepAndProveKey sets exactly one of the two, so the sheet shows either a
    // success line or a problem.
    std::optional<std::string> found;
    std::optional<std::string> problem;
};

// Keeps the key (and for Supabase the address) and proves it with one search through the kind's
// connector; a key that is not kept or fails its proof leaves what was kept before.
KeyProof keepAndProveKey(TarvikConnectorKind kind, const std::string& keyText, const std::string& siteText,
                         const std::string& keyAccount, const std::string& siteAccount)
{
    const bool isSupabase = kind == TarvikConnectorKind::supabase;
    KeyProof proof;
    // Both former values are read before anything is written; afterwards they could no longer be
    // recovered for the rollback.
    const auto previousKey = TarvikKeychain::get(keyAccount);
    const auto previousSite = TarvikKeychain::get(siteAccount);
    // The address is written only for Supabase, and only once the key was accepted. For other
    // kinds the second account is left untouched, since it may hold something else.
    const bool kept = TarvikKeychain::set(keyText, keyAccount) &&
                      (!isSupabase || TarvikKeychain::set(siteText, siteAccount));
    if (!kept) {
        // Only the key is put back here: the address write was either not tried or reported
        // failure.
        TarvikKeychain::set(previousKey, keyAccount);
        proof.problem = TarvikL10n::s("connector.error.notkept");
        return proof;
    }
    const auto client = TarvikConnectorRegistry::shared().connector(kind);
    if (!client) {
        proof.problem = TarvikL10n::s("connector.error.notconnected");
        return proof;
    }
    try {
        // The search takes no key as an argument, so the connector works with what the keychain
        // holds. That is why the typed key has to be kept before it can be proved.
        const auto items = client->search("");
        // The line's name depends on the count: for a kind with id "x", one item gives
        // "x.connected.one" and three give "x.connected" with 3 filled in. No items is still a
        // success and uses a line common to all kinds. The count is what the search returned, so
        // for GitHub it stops at 50.
        const std::string key = std::string(tarvik::connectorKind::id(kind)) +
                                (items.size() == 1 ? ".connected.one" : ".connected");
        proof.found = items.empty() ? TarvikL10n::s("connector.connected.empty")
                                    : TarvikL10n::s(key, {static_cast<int>(items.size())});
    } catch (const TarvikConnectorError& error) {
        // A connector error carries its own description for the person; other standard exceptions
        // have only what() to show.
        proof.problem = error.errorDescription();
    } catch (const std::exception& error) {
        proof.problem = error.what();
    }
    // A key that fails its proof is never left behind.
    if (proof.problem) {
        TarvikKeychain::set(previousKey, keyAccount);
        if (isSupabase)
            TarvikKeychain::set(previousSite, siteAccount);
    }
    return proof;
}

// The sheet's state, kept by the view context between bodies.
struct KeySheetState {
    // The keychain is asked once, on a worker when the sheet appears: a keyring may answer slowly
    // or never, and the window goes on meanwhile.
    Binding<bool> loaded;
    // The text as typed. It is trimmed when a test starts, not while the person edits it.
    Binding<std::string> key;
    Binding<std::string> site;
    // Whether a key is kept, which can then be disconnected.
    Binding<bool> stored;
    // True from the start of a test until its outcome is applied; it keeps a second test from
    // starting.
    Binding<bool> busy;
    Binding<std::optional<std::string>> result;
    Binding<std::optional<std::string>> failure;
    Binding<bool> focused;

    // Each name identifies a value held by the context, so building this struct again in the next
    // body finds the same values, and the defaults matter only the first time. The callbacks
    // capture the struct by copy, yet their changes reach the sheet because the bindings refer to
    // that held state.
    explicit KeySheetState(ViewContext& context)
        : loaded(context.state<bool>("loaded", false)),
          key(context.state<std::string>("key", "")),
          site(context.state<std::string>("site", "")),
          stored(context.state<bool>("stored", false)),
          busy(context.state<bool>("busy", false)),
          result(context.state<std::optional<std::string>>("result", std::nullopt)),
          failure(context.state<std::optional<std::string>>("failure", std::nullopt)),
          focused(context.state<bool>("focused", false))
    {}
};

// Reads what the keychain keeps for the kind into the sheet, once.
std::function<void()> loadKeptKey(std::function<void(TarvikViewWork::Work)> start, KeySheetState state,
                                  std::string keyAccount, std::string siteAccount)
{
    return [start, state, keyAccount, siteAccount] {
        if (state.loaded.get())
            return;
        // The worker only reads; the sheet's state is changed solely in the function it returns.
        start([=](std::stop_token) -> std::function<void()> {
            const auto keptKey = tarvik::hosted::storedToken(keyAccount);
            const auto keptSite = tarvik::hosted::storedToken(siteAccount);
            return [=] {
                state.key.set(keptKey.value_or(""));
                state.site.set(keptSite.value_or(""));
                state.stored.set(keptKey.has_value());
                // Set after the texts, so the fields that replace the spinner already have their
                // contents. Focus follows only when no key was kept, as then typing is the next
                // step.
                state.loaded.set(true);
                if (!keptKey)
                    state.focused.set(true);
            };
        });
    };
}

// Keeps and proves what was typed on a worker that outlives the sheet, then shows what the proof found.
std::function<void()> testTypedKey(std::function<void(TarvikViewWork::Work)> lasting, std::function<void()> changed,
                                   TarvikConnectorKind kind, KeySheetState state, std::string keyAccount,
                                   std::string siteAccount)
{
    return [lasting, changed, kind, state, keyAccount, siteAccount] {
        // The button is disabled under the same conditions, but the check is repeated here against
        // the state at the moment of the call.
        if (!TarvikKeyConnectorSheet::canTest(kind, state.key.get(), state.site.get()) || state.busy.get())
            return;
        state.busy.set(true);
        state.result.set(std::nullopt);
        state.failure.set(std::nullopt);
        // Copied before the worker starts, so typing during the test does not alter what is being
        // proved. A key pasted as " abc " is kept as "abc".
        const std::string keyText(tarvik::text::trimmingSpacesAndTabs(state.key.get()));
        const std::string siteText(tarvik::text::trimmingSpacesAndTabs(state.site.get()));
        lasting([=](std::stop_token) -> std::function<void()> {
            const KeyProof proof = keepAndProveKey(kind, keyText, siteText, keyAccount, siteAccount);
            // Asked of the keychain again rather than taken from the proof: when a new key fails
            // and an older one is put back, a key is still kept and the disconnect button has to
            // stay.
            const bool keptNow = tarvik::hosted::storedToken(keyAccount).has_value();
            return [proof, keptNow, state, changed] {
                state.result.set(proof.found);
                state.failure.set(proof.problem);
                state.stored.set(keptNow);
                state.busy.set(false);
                // Called after a failed test as well as a successful one.
                changed();
            };
        });
    };
}

// Removes the kept key on a worker that outlives the sheet, and closes the sheet at once.
std::function<void()> disconnectKey(std::function<void(TarvikViewWork::Work)> lasting, std::function<void()> changed,
                                    std::function<void()> dismiss, KeySheetState state, std::string keyAccount,
                                    std::string siteAccount)
{
    return [lasting, changed, keyAccount, siteAccount, state, dismiss] {
        // Captures just the account names and the callback, none of the sheet's state, because the
        // sheet is dismissed before the work is done. Returning the callback makes it run after
        // both entries have been removed.
        lasting([keyAccount, siteAccount, changed](std::stop_token) -> std::function<void()> {
            TarvikKeychain::remove(keyAccount);
            TarvikKeychain::remove(siteAccount);
            return changed;
        });
        // Cleared at once without waiting for the removal, so the held state no longer shows the
        // old key.
        state.key.set("");
        state.site.set("");
        state.result.set(std::nullopt);
        state.stored.set(false);
        dismiss();
    };
}

// The sheet around its rows; `onAppear` runs when the rows first show.
View keySheet(TarvikConnectorKind kind, const std::function<void()>& onDismiss, std::vector<View> children,
              std::function<void()> onAppear = nullptr)
{
    View content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                       .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20});
    if (onAppear)
        content = content.onAppear(std::move(onAppear));
    return View(TarvikSheet{tarvik::connectorKind::title(kind), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(), std::move(content)});
}

} // namespace keyConnectorSheetViews

// Blank means empty after trimming spaces and tabs. With key "abc" and site "  " this is false for
// Supabase, which needs both, and true for the other kinds, which ignore the site.
bool TarvikKeyConnectorSheet::canTest(TarvikConnectorKind kind, const std::string& key, const std::string& site)
{
    if (tarvik::text::trimmingSpacesAndTabs(key).empty())
        return false;
    return kind != TarvikConnectorKind::supabase || !tarvik::text::trimmingSpacesAndTabs(site).empty();
}

// Built anew from the held state each time: first the intro with a spinner, then the fields, at
// most one status line, the test button, the disconnect button if a key is kept, and the footer.
tarvik::views::View TarvikKeyConnectorSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace keyConnectorSheetViews;
    namespace parts = tarvik::connectorSheet;
    const std::string keyAccount = tarvik::connectorKind::keychainAccount(kind);
    // For Supabase this account holds the site address; for connectors renewed through
    // TarvikGoogleToken the second account holds the refresh token. It must therefore not be
    // written for kinds without a site.
    const std::string siteAccount = tarvik::connectorKind::secondaryAccount(kind);
    const KeySheetState state(context);
    // Held in the context's state so that successive bodies share one work object instead of each
    // starting with its own.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const std::string id(tarvik::connectorKind::id(kind));
    const bool testable = canTest(kind, state.key.get(), state.site.get());

    std::vector<View> children{Text(TarvikL10n::s(id + ".intro"))
                                   .font(Typography::body())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .fixedSize(false, true)};
    // No field exists until the kept values have been read, so the load cannot overwrite something
    // the person has begun to type. Only this body passes an appearance callback, which is what
    // starts the read.
    if (!state.loaded.get()) {
        children.push_back(ProgressView().frame({.maxWidth = infinity, .minHeight = 80}));
        return keySheet(kind, onDismiss, std::move(children),
                        loadKeptKey(TarvikViewWork::starter(work.get()), state, keyAccount, siteAccount));
    }
    if (kind == TarvikConnectorKind::supabase)
        children.push_back(fieldBlock(context, TarvikL10n::s(id + ".field.site"),
                                      TextField(TarvikL10n::s(id + ".field.site.placeholder"), state.site)));
    children.push_back(
        fieldBlock(context, TarvikL10n::s(id + ".field.key"),
                   SecureField(TarvikL10n::s(id + ".field.key.placeholder"), state.key).focused(state.focused)));
    const tarvik::views::Font lineFont = Typography::caption();
    const auto iconFont = tarvik::views::Font::system(15, tarvik::views::Font::Weight::medium);
    // A success line takes precedence over a problem. Both are cleared when a test starts, so
    // neither shows while it runs.
    if (state.result.get())
        children.push_back(parts::statusLine(context, "checkmark.circle", *state.result.get(), lineFont, iconFont));
    else if (state.failure.get())
        children.push_back(
            parts::statusLine(context, "exclamationmark.circle", *state.failure.get(), lineFont, iconFont));

    // The keychain is changed on a worker that outlives the sheet: closing it mid-way neither
    // loses the change nor waits for the keyring.
    const auto lasting = TarvikViewWork::lastingStarter(context, work.get());
    children.push_back(parts::actionButton(context, TarvikL10n::s("obsidian.test"), state.busy.get(),
                                           testable ? 1 : 0.4, testable && !state.busy.get(),
                                           testTypedKey(lasting, onKeyChanged, kind, state, keyAccount, siteAccount)));
    // Depends on what the keychain was last found to hold, not on the field: erasing the typed
    // text does not take away the means to disconnect.
    if (state.stored.get())
        children.push_back(parts::disconnectButton(
            context, disconnectKey(lasting, onKeyChanged, onDismiss, state, keyAccount, siteAccount)));
    children.push_back(Text(TarvikL10n::s("connector.key.footer"))
                           .font(Typography::caption())
                           .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                           .fixedSize(false, true));
    return keySheet(kind, onDismiss, std::move(children));
}
