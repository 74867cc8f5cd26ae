/*
 * Plays the provider's side of an authorization-code sign-in with PKCE, wholly in memory. The
 * backend is first pointed at this server; the test then passes the authorize address to approve,
 * which keeps its challenge and hands back a callback address with a new code. The token handler
 * checks that code and the verifier against what approve kept, and later renews access tokens. A
 * mutex guards the state that test calls and the handler share.
 */
#include "BackendSupport/LoopbackOAuthProvider.hpp"

#include "TarvikBackend/Exchange.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::testing {
namespace {

LoopbackReply jsonReply(int status, const json::Value& body)
{
    return {.status = status, .body = body.dump(), .contentType = "application/json"};
}

} // namespace

LoopbackOAuthProvider::LoopbackOAuthProvider()
{
    server.handle("/token", [this](const LoopbackRequest& request) { return token(request); });
}

void LoopbackOAuthProvider::configure(backend::OAuthProvider& provider) const
{
    provider.authorizeURL = server.url("/authorize");
    provider.tokenURL = server.url("/token");
    provider.clientID = clientID;
    provider.clientSecret = clientSecret;
}

std::string LoopbackOAuthProvider::queryItem(const std::string& url, const std::string& name)
{
    const auto query = url.find('?');
    if (query == std::string::npos)
        return {};
    for (const auto& [key, value] : backend::formItems(std::string_view(url).substr(query + 1))) {
        if (key == name)
            return value;
    }
    return {};
}

// Reads the address without fetching it. Only the newest code and challenge are kept, so a second
// approval makes an earlier unused code fail at the token endpoint. Codes and tokens draw on one
// counter: after code-1 the exchange gives access-2 and refresh-2, and a renewal gives access-3.
std::string LoopbackOAuthProvider::approve(const std::string& authorizeURL)
{
    std::lock_guard lock(m_mutex);
    m_challenge = queryItem(authorizeURL, "code_challenge");
    m_code = "code-" + std::to_string(++m_issued);
    return queryItem(authorizeURL, "redirect_uri") + "?code=" + m_code + "&state=" + queryItem(authorizeURL, "state");
}

void LoopbackOAuthProvider::revoke(const std::string& refreshToken)
{
    std::lock_guard lock(m_mutex);
    m_revoked.insert(refreshToken);
}

LoopbackReply LoopbackOAuthProvider::token(const LoopbackRequest& request)
{
    std::map<std::string, std::string> form;
    for (const auto& [key, value] : backend::formItems(request.body))
        form[key] = value;
    std::lock_guard lock(m_mutex);
    if (form["client_id"] != clientID || form["client_secret"] != clientSecret)
        return jsonReply(401, {{"error", "invalid_client"}, {"error_description", "Unauthorized"}});
    if (form["grant_type"] == "authorization_code") {
        // The challenge must equal the unpadded or padded form that base64UrlEncode gives for the
        // verifier's SHA-256, as PKCE's S256 method derives it.
        const auto digest = sha256(form["code_verifier"]);
        if (form["code"] != m_code || base64UrlEncode(std::span<const std::uint8_t>(digest)) != m_challenge)
            return jsonReply(400, {{"error", "invalid_grant"}, {"error_description", "Bad code or verifier."}});
        // A code works once: a repeat of the same exchange now gets invalid_grant.
        m_code.clear();
        const std::string n = std::to_string(++m_issued);
        return jsonReply(200,
                         {{"access_token", "access-" + n}, {"refresh_token", "refresh-" + n}, {"expires_in", 3599}});
    }
    if (form["grant_type"] == "refresh_token") {
        if (m_revoked.contains(form["refresh_token"]))
            return jsonReply(400,
                             {{"error", "invalid_grant"}, {"error_description", "Token has been expired or revoked."}});
        // The reply has no refresh_token, so the caller must go on using the one it holds.
        return jsonReply(200, {{"access_token", "access-" + std::to_string(++m_issued)}, {"expires_in", 3599}});
    }
    return jsonReply(400, {{"error", "unsupported_grant_type"}});
}

} // namespace tarvik::testing
