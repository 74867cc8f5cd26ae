/*
 * Carries a browser through an OAuth authorisation-code sign-in with PKCE and later renews the
 * access token it yielded. A sign-in begins in start, which parks a flow in a mutex-guarded map
 * under a random id and sends the browser to the provider; the id returns as the provider's
 * "state" and leads finish to that flow. Finish trades the code for tokens, records a digest of
 * the refresh token with no owner, and passes the tokens to the application in a redirect. Renew
 * looks that digest up, binds it to the first user who presents it, and asks the provider for a
 * new access token. Pending flows live in memory, so a restart drops them, while the digests are
 * in the store.
 */
#include "TarvikBackend/ProviderSignIn.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikBackend/Auth.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Random.hpp"

#include <algorithm>

namespace tarvik::backend {
namespace {

// These 66 characters are the unreserved ones that PKCE permits in a code verifier, so neither the
// verifier nor the flow id needs escaping in an address.
constexpr const char* urlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

std::string escaped(std::string_view text)
{
    return http::escapePathSegment(text);
}

// Appends the items to `address`, putting `first` before the first one and '&' before the others:
// with '#', a=1 and b=2 become "#a=1&b=2". Names and values are both escaped, so a '&' or '='
// inside a value cannot split an item. An empty list leaves the address unchanged.
std::string withItems(std::string address, const std::vector<std::pair<std::string, std::string>>& items, char first)
{
    char separator = first;
    for (const auto& [name, value] : items) {
        address += separator + escaped(name) + "=" + escaped(value);
        separator = '&';
    }
    return address;
}

// Builds the body with a placeholder separator in front and cuts that one character off. The list
// must not be empty: substr(1) on an empty string throws.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& items)
{
    return withItems({}, items, '\0').substr(1);
}

// Puts the items in the fragment, which a browser keeps to itself instead of sending it to the
// server behind the redirect address. The application's own state goes last, and is left out when
// it gave none.
ServerResponse backToApp(const std::string& redirect, std::vector<std::pair<std::string, std::string>> items,
                         const std::string& state)
{
    if (!state.empty())
        items.emplace_back("state", state);
    return {303, {{"location", withItems(Auth::callbackFor(redirect), items, '#')}, {"cache-control", "no-store"}}, {}};
}

ServerResponse refusedSignIn(const std::string& redirect, const std::string& message, const std::string& state)
{
    return backToApp(redirect, {{"error", "access_denied"}, {"error_description", message}}, state);
}

// The fixed prefix makes this differ from a plain SHA-256 of the token. Changing it would orphan
// the stored rows: renew would no longer find them and would answer 404.
std::string refreshDigest(const std::string& token)
{
    return sha256Hex("provider refresh token\n" + token);
}

// A key that is missing and one that holds something other than a string, such as a number or
// null, both give an empty string, so callers test for emptiness alone.
std::string textOf(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// The store and the clock are held by reference and must outlive this object.
ProviderSignIn::ProviderSignIn(Store& store, const OAuthProviders& providers, const Clock& clock,
                               std::shared_ptr<http::Client> client)
    : m_store(store), m_providers(providers), m_clock(clock), m_client(std::move(client))
{}

// Names match exactly, in lower case; anything else, the empty string included, gives null. The
// pointer leads into m_providers, so it is good for as long as this object lives.
const OAuthProvider* ProviderSignIn::provider(const std::string& name) const
{
    if (name == "google")
        return &m_providers.google;
    if (name == "azure")
        return &m_providers.azure;
    return nullptr;
}

ServerResponse ProviderSignIn::settings() const
{
    return ServerResponse::json(
        200,
        {{"external", {{"google", m_providers.google.isConfigured()}, {"azure", m_providers.azure.isConfigured()}}}});
}

ServerResponse ProviderSignIn::start(const ServerRequest& request, const std::string& ownOrigin)
{
    const std::string name = request.queryItem("provider").value_or("");
    const std::string redirect = request.queryItem("redirect_to").value_or("");
    const std::string state = request.queryItem("state").value_or("");
    const auto* chosen = provider(name);
    if (!chosen)
        return refusedSignIn(redirect, "This server does not sign in with \"" + name + "\".", state);
    if (!chosen->isConfigured())
        return refusedSignIn(redirect, "Signing in with " + chosen->displayName + " is not set up on this server.",
                             state);

    // The verifier's 64 characters lie within the 43 to 128 that PKCE allows.
    Flow flow{name, randomText(64, urlSafe), redirect, state, request.clientAddress, now()};
    const std::string id = randomText(32, urlSafe);
    {
        std::lock_guard lock(m_mutex);
        // Expired flows go first, so they count towards neither limit below. A flow started at
        // 1000 is kept up to and including 1600.
        std::erase_if(m_flows, [&](const auto& entry) { return entry.second.startedAt + flowLifetime < now(); });
        std::vector<std::map<std::string, Flow>::iterator> fromClient;
        for (auto entry = m_flows.begin(); entry != m_flows.end(); ++entry) {
            if (entry->second.client == flow.client)
                fromClient.push_back(entry);
        }
        if (fromClient.size() >= maxPendingFlowsPerClient) {
            // The map is ordered by random id, so its order says nothing about age; the sequence
            // number does, even for flows started at the same clock reading. With sequences 3 to
            // 10 waiting, 3 goes and the new flow makes eight again. As one leaves for one that
            // enters, the overall limit needs no check on this path.
            m_flows.erase(*std::min_element(fromClient.begin(), fromClient.end(), [](const auto& a, const auto& b) {
                return a->second.sequence < b->second.sequence;
            }));
        } else if (m_flows.size() >= maxPendingFlows) {
            return ServerResponse::html(503, "<p>Too many sign-ins are waiting. Try again in a few minutes.</p>");
        }
        flow.sequence = m_started++;
        // The flow is copied in, not moved, because its verifier is still read below, after the
        // lock is released.
        m_flows.emplace(id, flow);
    }
    // Only the digest travels through the browser. The verifier stays in the flow until finish
    // sends it straight to the provider, which hashes it and compares, so a code alone does not
    // redeem the tokens.
    const auto digest = sha256(flow.verifier);
    std::vector<std::pair<std::string, std::string>> items{
        {"client_id", *chosen->clientID},
        {"redirect_uri", ownOrigin + "/auth/v1/callback"},
        {"response_type", "code"},
        {"scope", request.queryItem("scopes").value_or("")},
        {"state", id},
        {"code_challenge", base64UrlEncode(std::span<const std::uint8_t>(digest))},
        {"code_challenge_method", "S256"}};
    // Only the provider's own options pass through, never an item that changes the flow.
    for (const char* option : {"access_type", "prompt"}) {
        if (auto value = request.queryItem(option))
            items.emplace_back(option, *value);
    }
    // A configured address that already has a query is extended with '&'; a second '?' would
    // become part of a value.
    const char first = chosen->authorizeURL.find('?') == std::string::npos ? '?' : '&';
    return {302, {{"location", withItems(chosen->authorizeURL, items, first)}, {"cache-control", "no-store"}}, {}};
}

// Takes the flow out of the map under the lock and works on its own copy, so the lock is not held
// during the provider call, which may take up to 30 seconds.
ServerResponse ProviderSignIn::finish(const ServerRequest& request, const std::string& ownOrigin)
{
    Flow flow;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_flows.find(request.queryItem("state").value_or(""));
        if (found == m_flows.end() || found->second.startedAt + flowLifetime < now())
            return ServerResponse::html(
                400, "<p>This sign-in is unknown or has expired. Start it again from the application.</p>");
        // One use: a replayed answer finds nothing.
        flow = found->second;
        m_flows.erase(found);
    }
    // Not null: start stores a flow only after this same lookup succeeded, and the provider
    // settings do not change afterwards.
    const auto* chosen = provider(flow.provider);
    // The flow is already used up here, so a sign-in the person declined has to be started afresh
    // too.
    if (auto error = request.queryItem("error"))
        return refusedSignIn(flow.redirect,
                             request.queryItem("error_description").value_or(chosen->displayName + " said: " + *error),
                             flow.state);
    const auto code = request.queryItem("code");
    if (!code || code->empty())
        return refusedSignIn(flow.redirect, chosen->displayName + " sent no sign-in code back.", flow.state);

    http::Response answer;
    try {
        // The redirect_uri must equal the one start sent, or the provider refuses the code; both
        // are built from ownOrigin, which therefore has to be the same in the two calls.
        answer = m_client->send(
            {.method = "POST",
             .url = chosen->tokenURL,
             .headers = {{"content-type", "application/x-www-form-urlencoded"}, {"accept", "application/json"}},
             .body = formBody({{"grant_type", "authorization_code"},
                               {"code", *code},
                               {"redirect_uri", ownOrigin + "/auth/v1/callback"},
                               {"client_id", *chosen->clientID},
                               {"client_secret", *chosen->clientSecret},
                               {"code_verifier", flow.verifier}}),
             .timeout = std::chrono::seconds(30)});
    } catch (const http::Error&) {
        return refusedSignIn(flow.redirect, chosen->displayName + " could not be reached to finish the sign-in.",
                             flow.state);
    }
    // An answer that is not JSON, such as an HTML error page, becomes an empty object and ends in
    // the refusal below.
    const auto tokens = json::parseOrNothing(answer.body).value_or(json::Value::object());
    const std::string access = tokens.is_object() ? textOf(tokens, "access_token") : std::string();
    if (answer.status != 200 || access.empty()) {
        const std::string reason = tokens.is_object() ? textOf(tokens, "error_description") : std::string();
        return refusedSignIn(
            flow.redirect, chosen->displayName + " did not finish the sign-in" + (reason.empty() ? "." : ": " + reason),
            flow.state);
    }
    std::vector<std::pair<std::string, std::string>> items{{"provider_token", access}};
    if (const std::string refresh = textOf(tokens, "refresh_token"); !refresh.empty()) {
        // No user is known at this point, so the row is stored without an owner and renew fills it
        // in.
        keep(refresh, flow.provider, {});
        items.emplace_back("provider_refresh_token", refresh);
    }
    items.emplace_back("token_type", "bearer");
    return backToApp(flow.redirect, std::move(items), flow.state);
}

// An empty userID is stored as NULL, which is what renew's claim looks for. With OR IGNORE a row
// that conflicts with an existing one is dropped, so an owner already recorded is not overwritten.
void ProviderSignIn::keep(const std::string& refreshToken, const std::string& provider, const std::string& userID)
{
    m_store.execute(
        "INSERT OR IGNORE INTO provider_tokens(refresh_hash, provider, user_id, issued_at) "
        "VALUES(?, ?, ?, ?)",
        {refreshDigest(refreshToken), provider, userID.empty() ? SqlValue(nullptr) : SqlValue(userID), now()});
}

ServerResponse ProviderSignIn::renew(const ServerRequest& request, const std::string& userID)
{
    const auto body = json::parse(request.body);
    const std::string refresh = body.is_object() ? textOf(body, "refresh_token") : std::string();
    if (refresh.empty())
        return ServerResponse::json(400, {{"message", "The request needs a \"refresh_token\"."}});
    const std::string digest = refreshDigest(refresh);
    std::string provider;
    bool owned = false;
    // Claim and lookup share one transaction, so two people presenting the same unclaimed token
    // cannot both become its owner: the later update matches no row, and the query then shows the
    // first one's id.
    m_store.transaction([&] {
        // The first person to renew a token this server handed out claims it.
        m_store.execute("UPDATE provider_tokens SET user_id = ? WHERE refresh_hash = ? AND user_id IS NULL",
                        {userID, digest});
        const auto rows = m_store.query("SELECT provider, user_id FROM provider_tokens WHERE refresh_hash = ?",
                                        {digest});
        // This leaves only the lambda; the provider name stays empty, which the 404 below relies
        // on.
        if (rows.empty())
            return;
        provider = std::get<std::string>(rows[0][0]);
        const auto* owner = std::get_if<std::string>(&rows[0][1]);
        owned = owner && *owner == userID;
    });
    if (provider.empty())
        return ServerResponse::json(404, {{"message", "This account was not connected through this server."}});
    if (!owned)
        return ServerResponse::json(403, {{"message", "This account was connected by someone else."}});
    const auto* chosen = this->provider(provider);
    if (!chosen || !chosen->isConfigured())
        return ServerResponse::json(503, {{"message", "Signing in with this provider is not set up on this server."}});

    http::Response answer;
    try {
        answer = m_client->send(
            {.method = "POST",
             .url = chosen->tokenURL,
             .headers = {{"content-type", "application/x-www-form-urlencoded"}, {"accept", "application/json"}},
             .body = formBody({{"grant_type", "refresh_token"},
                               {"refresh_token", refresh},
                               {"client_id", *chosen->clientID},
                               {"client_secret", *chosen->clientSecret}}),
             .timeout = std::chrono::seconds(30)});
    } catch (const http::Error&) {
        return ServerResponse::json(502, {{"message", chosen->displayName + " could not be reached."}});
    }
    const auto tokens = json::parseOrNothing(answer.body).value_or(json::Value::object());
    const bool isObject = tokens.is_object();
    const std::string access = isObject ? textOf(tokens, "access_token") : std::string();
    if (answer.status == 200 && !access.empty()) {
        json::Value renewed = {{"access_token", access}};
        // A non-empty access token implies that the answer is an object, so it can be searched
        // here. The lifetime is passed on only if it is a number.
        if (const auto expires = tokens.find("expires_in"); expires != tokens.end() && expires->is_number())
            renewed["expires_in"] = *expires;
        // A provider that rotates refresh tokens hands out a new one; it is this person's too.
        if (const std::string next = textOf(tokens, "refresh_token"); !next.empty() && next != refresh) {
            // Stored with its owner at once, so nobody else can claim it. The old token's row
            // stays, and renewing with that one is still put to the provider.
            keep(next, provider, userID);
            renewed["refresh_token"] = next;
        }
        return ServerResponse::json(200, renewed);
    }
    // The provider has given the token up for good, so its row goes and a further attempt with it
    // gets 404. The answer is 200 with "revoked", which lets the application tell this from a
    // failure worth retrying, reported as 502.
    if (isObject && textOf(tokens, "error") == "invalid_grant") {
        m_store.execute("DELETE FROM provider_tokens WHERE refresh_hash = ?", {digest});
        return ServerResponse::json(200, {{"revoked", true},
                                          {"message", chosen->displayName + " no longer accepts this account's "
                                                                            "sign-in. Connect it again."}});
    }
    const std::string reason = isObject ? textOf(tokens, "error_description") : std::string();
    return ServerResponse::json(
        502, {{"message", chosen->displayName + " did not renew the token" + (reason.empty() ? "." : ": " + reason)}});
}

} // namespace tarvik::backend
