#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Keychain/Keychain.hpp"
#include "TarvikUI/Supabase/HostedRequest.hpp"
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

} // namespace keyConnectorSheetViews

bool TarvikKeyConnectorSheet::canTest(TarvikConnectorKind kind, const std::string& key, const std::string& site)
{
    if (tarvik::text::trimmingSpacesAndTabs(key).empty())
        return false;
    return kind != TarvikConnectorKind::supabase || !tarvik::text::trimmingSpacesAndTabs(site).empty();
}

tarvik::views::View TarvikKeyConnectorSheet::body(tarvik::views::ViewContext& context) const
{
    using namespace keyConnectorSheetViews;
    namespace parts = tarvik::connectorSheet;
    const std::string keyAccount = tarvik::connectorKind::keychainAccount(kind);
    const std::string siteAccount = tarvik::connectorKind::secondaryAccount(kind);
    // The keychain is asked once, on a worker when the sheet appears: a keyring may answer slowly
    // or never, and the window goes on meanwhile.
    const auto loaded = context.state<bool>("loaded", false);
    const auto key = context.state<std::string>("key", "");
    const auto site = context.state<std::string>("site", "");
    // Whether a key is kept, which can then be disconnected.
    const auto stored = context.state<bool>("stored", false);
    const auto busy = context.state<bool>("busy", false);
    const auto result = context.state<std::optional<std::string>>("result", std::nullopt);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
    const auto focused = context.state<bool>("focused", false);
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const std::string id(tarvik::connectorKind::id(kind));
    const bool isSupabase = kind == TarvikConnectorKind::supabase;
    const bool testable = canTest(kind, key.get(), site.get());

    std::vector<View> children{Text(TarvikL10n::s(id + ".intro"))
                                   .font(Typography::body())
                                   .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                   .fixedSize(false, true)};
    const auto start = TarvikViewWork::starter(work.get());
    const auto load = [start, loaded, key, site, stored, focused, keyAccount, siteAccount] {
        if (loaded.get())
            return;
        start([=](std::stop_token) -> std::function<void()> {
            const auto keptKey = tarvik::hosted::storedToken(keyAccount);
            const auto keptSite = tarvik::hosted::storedToken(siteAccount);
            return [=] {
                key.set(keptKey.value_or(""));
                site.set(keptSite.value_or(""));
                stored.set(keptKey.has_value());
                loaded.set(true);
                if (!keptKey)
                    focused.set(true);
            };
        });
    };
    if (!loaded.get()) {
        children.push_back(ProgressView().frame({.maxWidth = infinity, .minHeight = 80}));
        return View(TarvikSheet{tarvik::connectorKind::title(kind), TarvikSheetLeading::close, onDismiss, std::nullopt,
                                EmptyView(),
                                VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                    .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})
                                    .onAppear(load)});
    }
    if (isSupabase)
        children.push_back(fieldBlock(context, TarvikL10n::s(id + ".field.site"),
                                      TextField(TarvikL10n::s(id + ".field.site.placeholder"), site)));
    children.push_back(fieldBlock(context, TarvikL10n::s(id + ".field.key"),
                                  SecureField(TarvikL10n::s(id + ".field.key.placeholder"), key).focused(focused)));
    const tarvik::views::Font lineFont = Typography::caption();
    const auto iconFont = tarvik::views::Font::system(15, tarvik::views::Font::Weight::medium);
    if (result.get())
        children.push_back(parts::statusLine(context, "checkmark.circle", *result.get(), lineFont, iconFont));
    else if (failure.get())
        children.push_back(parts::statusLine(context, "exclamationmark.circle", *failure.get(), lineFont, iconFont));

    const TarvikConnectorKind tested = kind;
    // The keychain is changed on a worker that outlives the sheet: closing it mid-way neither
    // loses the change nor waits for the keyring.
    const auto lasting = TarvikViewWork::lastingStarter(context, work.get());
    const auto changed = onKeyChanged;
    const auto test = [lasting, changed, tested, key, site, busy, result, failure, stored, keyAccount, siteAccount,
                       isSupabase] {
        if (!canTest(tested, key.get(), site.get()) || busy.get())
            return;
        busy.set(true);
        result.set(std::nullopt);
        failure.set(std::nullopt);
        const std::string keyText(tarvik::text::trimmingSpacesAndTabs(key.get()));
        const std::string siteText(tarvik::text::trimmingSpacesAndTabs(site.get()));
        lasting([=](std::stop_token) -> std::function<void()> {
            std::optional<std::string> found;
            std::optional<std::string> problem;
            const auto previousKey = TarvikKeychain::get(keyAccount);
            const auto previousSite = TarvikKeychain::get(siteAccount);
            const bool kept = TarvikKeychain::set(keyText, keyAccount) &&
                              (!isSupabase || TarvikKeychain::set(siteText, siteAccount));
            if (!kept) {
                TarvikKeychain::set(previousKey, keyAccount);
                problem = TarvikL10n::s("connector.error.notkept");
            } else if (const auto client = TarvikConnectorRegistry::shared().connector(tested); !client) {
                problem = TarvikL10n::s("connector.error.notconnected");
            } else {
                try {
                    const auto items = client->search("");
                    const std::string key = std::string(tarvik::connectorKind::id(tested)) +
                                            (items.size() == 1 ? ".connected.one" : ".connected");
                    found = items.empty() ? TarvikL10n::s("connector.connected.empty")
                                          : TarvikL10n::s(key, {static_cast<int>(items.size())});
                } catch (const TarvikConnectorError& error) {
                    problem = error.errorDescription();
                } catch (const std::exception& error) {
                    problem = error.what();
                }
                // A key that fails its proof is never left behind.
                if (problem) {
                    TarvikKeychain::set(previousKey, keyAccount);
                    if (isSupabase)
                        TarvikKeychain::set(previousSite, siteAccount);
                }
            }
            const bool keptNow = tarvik::hosted::storedToken(keyAccount).has_value();
            return [found, problem, keptNow, busy, result, failure, stored, changed] {
                result.set(found);
                failure.set(problem);
                stored.set(keptNow);
                busy.set(false);
                changed();
            };
        });
    };
    children.push_back(parts::actionButton(context, TarvikL10n::s("obsidian.test"), busy.get(), testable ? 1 : 0.4,
                                           testable && !busy.get(), test));
    if (stored.get()) {
        const auto dismiss = onDismiss;
        // The sheet closes at once; the key is removed meanwhile.
        children.push_back(parts::disconnectButton(
            context, [lasting, changed, keyAccount, siteAccount, key, site, result, stored, dismiss] {
                lasting([keyAccount, siteAccount, changed](std::stop_token) -> std::function<void()> {
                    TarvikKeychain::remove(keyAccount);
                    TarvikKeychain::remove(siteAccount);
                    return changed;
                });
                key.set("");
                site.set("");
                result.set(std::nullopt);
                stored.set(false);
                dismiss();
            }));
    }
    children.push_back(Text(TarvikL10n::s("connector.key.footer"))
                           .font(Typography::caption())
                           .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                           .fixedSize(false, true));

    return View(TarvikSheet{tarvik::connectorKind::title(kind), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 32, .trailing = 20})});
}
