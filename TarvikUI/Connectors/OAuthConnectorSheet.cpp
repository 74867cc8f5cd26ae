#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"

#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Supabase/HostedRequest.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace {

std::string identifier(TarvikConnectorKind kind)
{
    return std::string(tarvik::connectorKind::id(kind));
}

TarvikOAuthConnectorSheet::Outcome failedWith(TarvikConnectorKind kind, const std::string& description)
{
    TarvikSupabaseAuth::shared().closeSignIn();
    TarvikSupabaseAuth::trail(identifier(kind) + ": FAILED — " + description);
    // A connection that could not be proved is not left half made.
    TarvikOAuthConnectorSheet::disconnect(kind);
    return {std::nullopt, description};
}

} // namespace

std::vector<std::string> TarvikOAuthConnectorSheet::scopes(TarvikConnectorKind kind)
{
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
    const std::string id = identifier(kind);
    TarvikSupabaseAuth::trail("--- connecting " + id + " ---");
    try {
        auto& auth = TarvikSupabaseAuth::shared();
        TarvikSupabaseAuth::ProviderSession session;
        if (kind == TarvikConnectorKind::outlook)
            session = auth.connectAzure(scopes(kind), stop);
        else if (tarvik::connectorKind::usesOAuth(kind))
            session = auth.connectGoogle(scopes(kind), stop);
        else
            throw TarvikConnectorError::failed(TarvikL10n::s("connector.oauth.reason"));
        TarvikSupabaseAuth::trail(id + ": got an account token, saving it");
        TarvikKeychain::set(session.providerToken, tarvik::connectorKind::keychainAccount(kind));
        if (session.providerRefreshToken && !session.providerRefreshToken->empty())
            TarvikKeychain::set(*session.providerRefreshToken, tarvik::connectorKind::secondaryAccount(kind));

        std::string name = tarvik::connectorKind::title(kind);
        // Gmail is granted sending only, so nothing can be read to prove it.
        if (tarvik::connectorKind::provesItselfByReading(kind)) {
            const auto client = TarvikConnectorRegistry::shared().connector(kind);
            if (!client)
                throw TarvikConnectorError::notConnected();
            if (const auto items = client->search(""); !items.empty())
                name = items.front().title;
        }
        return {TarvikL10n::s("connector.oauth.connected", {name}), std::nullopt};
    } catch (const TarvikSupabaseError& error) {
        if (error.kind() == TarvikSupabaseError::Kind::cancelled) {
            TarvikSupabaseAuth::trail(id + ": cancelled");
            TarvikSupabaseAuth::shared().closeSignIn();
            return {};
        }
        return failedWith(kind, error.errorDescription().value_or(error.what()));
    } catch (const TarvikConnectorError& error) {
        return failedWith(kind, error.errorDescription());
    } catch (const std::exception& error) {
        return failedWith(kind, error.what());
    }
}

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
    const auto result = context.state<std::optional<std::string>>("result", std::nullopt);
    const auto failure = context.state<std::optional<std::string>>("failure", std::nullopt);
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
    const TarvikConnectorKind connecting = kind;
    children.push_back(parts::actionButton(context, TarvikL10n::s(id + ".connect"), busy.get(), busy.get() ? 0.7 : 1,
                                           !busy.get(), [start, connecting, busy, result, failure] {
                                               busy.set(true);
                                               failure.set(std::nullopt);
                                               result.set(std::nullopt);
                                               start([connecting, busy, result, failure](std::stop_token stop) {
                                                   auto outcome = connect(connecting, stop);
                                                   return [outcome, busy, result, failure] {
                                                       result.set(outcome.result);
                                                       failure.set(outcome.failure);
                                                       busy.set(false);
                                                   };
                                               });
                                           }));
    if (tarvik::hosted::storedToken(tarvik::connectorKind::keychainAccount(kind))) {
        const auto dismiss = onDismiss;
        children.push_back(parts::disconnectButton(context, [connecting, result, failure, dismiss] {
            disconnect(connecting);
            result.set(std::nullopt);
            failure.set(std::nullopt);
            dismiss();
        }));
    }
    children.push_back(Spacer());

    return View(TarvikSheet{tarvik::connectorKind::title(kind), TarvikSheetLeading::close, onDismiss, std::nullopt,
                            EmptyView(),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                                .padding(Edge::horizontal, 20)
                                .padding(Edge::top, 12)});
}
