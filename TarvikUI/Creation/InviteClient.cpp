/*
 * Talks to the backend's invite function and reads invitation links. `issue` and `redeem` check
 * the code's form first, then go through `call`, which builds one signed POST and folds a missing
 * key or a transport error into an empty answer; each then maps the HTTP status, and for `redeem`
 * the JSON body, to its own result. The link functions need no client: `linkedText` extracts what
 * follows "invite/", and `code` and `isInviteLink` differ in how strictly they judge it.
 */
#include "TarvikUI/Creation/InviteClient.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

namespace {

constexpr std::string_view invitePath = "/invite/";

// An empty result means that no response arrived. A response with an error status is still
// returned, and the callers tell the statuses apart.
std::optional<tarvik::http::Response> call(tarvik::http::Client& session, const std::string& accessToken,
                                           std::string_view verb, const std::string& code, std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key)
        return std::nullopt;
    tarvik::http::Request request;
    request.method = "POST";
    request.url = tarvik::hosted::address("/functions/v1/invite");
    request.headers = tarvik::hosted::signedHeaders(*key, accessToken, {{"Content-Type", "application/json"}});
    request.body = tarvik::json::dump({{"verb", verb}, {"code", code}});
    request.timeout = std::chrono::seconds(20);
    try {
        return session.send(request, std::move(stop));
    } catch (const tarvik::http::Error&) {
        return std::nullopt;
    }
}

// What follows "invite/" in an invitation link, whatever it is; nothing for any other link.
std::optional<std::string> linkedText(std::string_view link, std::string_view site)
{
    const auto parsed = tarvik::Url::parse(link);
    // A fragment is looked for in the raw text, while a query shows as a target that differs from
    // the path.
    if (!parsed || link.find('#') != std::string_view::npos || parsed->target() != parsed->path())
        return std::nullopt;
    // In the app's own scheme "invite" is the host, so the path holds just the code: "/ABC234"
    // becomes "ABC234".
    if (parsed->scheme() == TarvikSupabaseConfig::callbackScheme && parsed->host() == "invite")
        return parsed->path().substr(1);
    const auto maker = tarvik::Url::parse(site);
    if (!maker || parsed->scheme() != maker->scheme() || parsed->host() != maker->host() ||
        parsed->port() != maker->port() || !parsed->path().starts_with(invitePath))
        return std::nullopt;
    return parsed->path().substr(invitePath.size());
}

} // namespace

TarvikInviteClient::Registration TarvikInviteClient::issue(const std::string& code, std::stop_token stop) const
{
    if (!tarvik::inviteCode::hasForm(code))
        return Registration::failed;
    const auto answer = call(*m_session, m_accessToken, "issue", code, std::move(stop));
    if (!answer)
        return Registration::failed;
    // 409 is kept apart from other failures so that the caller can tell a code that already exists
    // from a request that did not work.
    if (answer->status == 201)
        return Registration::registered;
    return answer->status == 409 ? Registration::codeExists : Registration::failed;
}

std::optional<TarvikInviteRedeemResult> TarvikInviteClient::redeem(const std::string& code, std::stop_token stop) const
{
    if (!tarvik::inviteCode::hasForm(code))
        return TarvikInviteRedeemResult::invalid();
    const auto answer = call(*m_session, m_accessToken, "redeem", code, std::move(stop));
    if (!answer || answer->status != 200)
        return std::nullopt;
    const auto body = tarvik::hosted::objectOrEmpty(answer->body);
    const auto result = tarvik::hosted::text(body, "result");
    if (result == "ownCode")
        return TarvikInviteRedeemResult::ownCode();
    if (result == "alreadyUsed")
        return TarvikInviteRedeemResult::alreadyUsed();
    if (result == "invalid")
        return TarvikInviteRedeemResult::invalid();
    const auto credits = body.find("credits");
    // "ok" counts only with a whole, non-negative number of credits: 5 gives `ok(5)`, while -1,
    // "5" or a missing field ends as no result.
    if (result == "ok" && credits != body.end() && credits->is_number_integer() && credits->get<long long>() >= 0)
        return TarvikInviteRedeemResult::ok(credits->get<long long>());
    return std::nullopt;
}

std::optional<std::string> TarvikInviteClient::code(std::string_view link, std::string_view site)
{
    auto text = linkedText(link, site);
    if (!text || !tarvik::inviteCode::hasForm(*text))
        return std::nullopt;
    return text;
}

// Stays true for a link whose code is malformed, where `code` returns nothing, so a caller can
// tell a bad invitation from an unrelated link.
bool TarvikInviteClient::isInviteLink(std::string_view link, std::string_view site)
{
    return linkedText(link, site).has_value();
}
