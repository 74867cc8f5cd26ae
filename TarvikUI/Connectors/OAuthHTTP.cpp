/*
 * Sends the account connectors' requests with a bearer token, reads the JSON answers and turns
 * refusals into sentences for the person. All requests leave through exchange, which sets one
 * common timeout. json and writeRenewing wrap the plain send and write: when the first try fails
 * in a way a new token may cure, they renew it and try exactly once more. The service addresses
 * come from the environment if it holds a usable one, else from fixed defaults.
 */
#include "TarvikUI/Connectors/OAuthHTTP.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"

#include <cstdlib>

namespace {

constexpr std::chrono::seconds requestTimeout{25};

// The token goes only over https or to this computer, as every connector's key does.
tarvik::http::Response exchange(tarvik::http::Request request)
{
    request.timeout = requestTimeout;
    return tarvik::connectors::send(std::move(request));
}

bool isRefusal(int status)
{
    return status == 401 || status == 403;
}

// The sentence added when a refused token could not be renewed: the stored tokens stay, and the
// person learns what brings the connection back.
std::string reconnectSentence(TarvikConnectorKind kind)
{
    return TarvikL10n::s("connector.oauth.reconnect", {tarvik::connectorKind::title(kind)});
}

} // namespace

TarvikOAuthHTTP::Reply TarvikOAuthHTTP::send(const std::string& url, const std::string& bearer,
                                             const std::string& accept)
{
    const auto response = exchange(
        {.url = url, .headers = {{"Authorization", "Bearer " + bearer}, {"Accept", accept}}});
    // Only 401 and 403 throw here. Other statuses, such as 404 or 500, are returned for the caller
    // to judge.
    if (isRefusal(response.status))
        throw tarvik::connectors::serviceFailure(reason(response.body, response.status), bearer);
    return {response.body, response.status};
}

tarvik::json::Value TarvikOAuthHTTP::json(const std::string& url, const std::string& bearer,
                                          std::optional<TarvikConnectorKind> renewing)
{
    Reply reply;
    try {
        reply = send(url, bearer, "application/json");
    } catch (const TarvikConnectorError& refused) {
        // Without a kind to renew for, or with an error other than failed, the first error goes on
        // unchanged. send reports a refusal through serviceFailure and not as unauthorised, which
        // is why failed is the kind tested.
        if (!renewing || refused.kind() != TarvikConnectorError::Kind::failed)
            throw;
        const auto fresh = TarvikGoogleToken::renew(*renewing);
        if (!fresh)
            throw TarvikConnectorError::failed(refused.errorDescription() + " " + reconnectSentence(*renewing));
        // This second try stands in the handler, outside the try block, so its own error goes
        // straight to the caller and no second renewal follows.
        reply = send(url, *fresh, "application/json");
    }
    if (!tarvik::hosted::isSuccess(reply.status))
        throw TarvikConnectorError::failed("HTTP " + std::to_string(reply.status));
    auto parsed = tarvik::json::parseOrNothing(reply.body);
    if (!parsed || !parsed->is_object())
        throw TarvikConnectorError::failed(TarvikL10n::s("connector.unreachable"));
    // The explicit move is needed: the object inside an optional would otherwise be copied on
    // return.
    return std::move(*parsed);
}

tarvik::json::Value TarvikOAuthHTTP::write(const std::string& url, const std::string& bearer,
                                           const tarvik::json::Value& body)
{
    const auto response = exchange(
        {.method = "POST",
         .url = url,
         .headers = {{"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}},
         .body = body.dump()});
    if (isRefusal(response.status))
        throw TarvikConnectorError::unauthorised();
    if (tarvik::hosted::isSuccess(response.status))
        return tarvik::hosted::objectOrEmpty(response.body);
    const auto error = tarvik::hosted::objectOrEmpty(response.body);
    // The message is looked for as {"error": {"message": "..."}}. Failing that, the first 200
    // bytes of the body are shown; the cut may split a character, so invalid UTF-8 is replaced
    // after it, not before.
    auto message = error.contains("error") ? tarvik::hosted::text(error["error"], "message") : std::nullopt;
    if (!message)
        message = tarvik::text::replacingInvalidUtf8(std::string_view(response.body).substr(0, 200));
    // The service's text is shown: the token never appears in it, and a long one is cut.
    throw tarvik::connectors::serviceFailure("HTTP " + std::to_string(response.status) + ": " + *message, bearer);
}

tarvik::json::Value TarvikOAuthHTTP::writeRenewing(const std::string& url, const std::string& bearer,
                                                   const tarvik::json::Value& body, TarvikConnectorKind kind)
{
    try {
        return write(url, bearer, body);
    } catch (const TarvikConnectorError& first) {
        // Both kinds of error lead to a renewal, but the difference matters if none comes: a
        // refusal gains the sentence about reconnecting, while any other failure is rethrown as it
        // was.
        const bool refused = first.kind() == TarvikConnectorError::Kind::unauthorised;
        if (!refused && first.kind() != TarvikConnectorError::Kind::failed)
            throw;
        const auto fresh = TarvikGoogleToken::renew(kind);
        if (!fresh) {
            if (refused)
                throw TarvikConnectorError::failed(first.errorDescription() + " " + reconnectSentence(kind));
            throw;
        }
        return write(url, *fresh, body);
    }
}

// Finds the most telling text in an error body. A message nested in an "error" object wins, then
// the flat keys in the order listed: {"error": "invalid_grant", "error_description": "Token
// expired"} gives "Token expired". The nested form must be tried first, as its "error" is an
// object and not a text.
std::string TarvikOAuthHTTP::reason(std::string_view body, int status)
{
    const auto object = tarvik::hosted::objectOrEmpty(body);
    std::optional<std::string> message;
    if (const auto error = object.find("error"); error != object.end() && error->is_object())
        message = tarvik::hosted::text(*error, "message");
    for (const char* key : {"error_description", "detail", "message", "error"}) {
        if (!message)
            message = tarvik::hosted::text(object, key);
    }
    if (message && !message->empty()) {
        const std::string lower = tarvik::text::lowercased(*message);
        if (message->find("has not been used in project") != std::string::npos ||
            (message->find("Google") != std::string::npos && lower.find("is disabled") != std::string::npos)) {
            // The first three words are taken as the service's name: "Google Drive API has not
            // been used in project 5" begins the new sentence with "Google Drive API".
            std::vector<std::string> words;
            for (auto word : tarvik::text::splitDroppingEmpty(*message, ' ')) {
                if (words.size() < 3)
                    words.emplace_back(word);
            }
            return tarvik::text::joined(words, " ") +
                   " is switched off for this Google project. Turn it on in Google Cloud Console under APIs & "
                   "Services, then connect again.";
        }
        // Compared in lower case, so "Insufficient Permission" matches too. The original message
        // is kept after the explanation.
        if (lower.find("insufficient") != std::string::npos || lower.find("scope") != std::string::npos)
            return "Google did not grant everything this needs: " + *message;
        return *message;
    }
    // Reached when the body held no message or an empty one; the status is then all there is to go
    // by.
    if (status == 401)
        return "The key or account was refused. Connect it again.";
    return "The service refused the request (HTTP " + std::to_string(status) + ").";
}

std::string TarvikOAuthHTTP::googleAPI()
{
    return tarvik::oauth::serviceAddress("TARVIK_GOOGLE_API", "https://www.googleapis.com");
}

std::string TarvikOAuthHTTP::graphAPI()
{
    return tarvik::oauth::serviceAddress("TARVIK_GRAPH_API", "https://graph.microsoft.com");
}

std::string TarvikOAuthHTTP::googleDocs()
{
    return tarvik::oauth::serviceAddress("TARVIK_GOOGLE_DOCS", "https://docs.google.com");
}

namespace tarvik::oauth {

std::string serviceAddress(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // getenv returns null for an unset variable, and a string must not be built from null. The
    // empty text then fails the scheme test below and the fallback is used, as it is for a value
    // without http or https in lower case.
    std::string address = value ? value : "";
    if (!address.starts_with("http://") && !address.starts_with("https://"))
        return fallback;
    // Callers can add a path that starts with a slash without doubling it; a value ending in "//"
    // loses both.
    while (address.ends_with('/'))
        address.pop_back();
    return address;
}

std::string pathSegment(std::string_view id)
{
    // An empty id would leave the path pointing at the whole collection instead of one entry, so
    // it is answered as not found before a request is made.
    if (id.empty())
        throw TarvikConnectorError::notFound();
    return http::escapePathSegment(id);
}

} // namespace tarvik::oauth
