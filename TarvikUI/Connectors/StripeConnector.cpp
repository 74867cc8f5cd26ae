/*
 * Checks a Stripe key first by its prefix and then by one POST without a body, whose refusal shows
 * whether Stripe knows the key. Search runs these steps in order and throws at the first that
 * fails, while fetch answers a fixed note.
 */
#include "TarvikUI/Connectors/StripeConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;

namespace {

constexpr auto stripe = TarvikConnectorKind::stripe;

// The answer to an empty token request tells whether the key got in: Stripe refuses a key it does
// not know with 401 and refuses the empty request of a key it knows with an invalid-request error.
void requireAcceptedKey(const tarvik::http::Response& response, const std::string& key)
{
    if (response.status == 401)
        throw TarvikConnectorError::unauthorised();
    if (connectors::isSuccess(response.status))
        return;
    const auto body = tarvik::json::parseOrNothing(response.body);
    const auto* error = body ? connectors::member(*body, "error") : nullptr;
    // A body that is not JSON, such as an HTML page sent with a 502, leaves only the status to
    // report.
    if (!error)
        throw connectors::statusFailure(response.status);
    // Status and type must both fit: a 400 of this type is acceptance, while a 403 with a message
    // is thrown as the service's failure.
    if (response.status == 400 && connectors::text(*error, "type") == "invalid_request_error")
        return;
    if (auto message = connectors::text(*error, "message"))
        throw connectors::serviceFailure(*message, key);
    throw connectors::statusFailure(response.status);
}

} // namespace

std::vector<TarvikConnectorItem> TarvikStripeConnector::search(std::string_view)
{
    const auto key = connectors::requireKey(stripe);
    // Tested ahead of the pk_ check, which would refuse these keys too but with the less telling
    // message.
    if (key.starts_with("sk_") || key.starts_with("rk_"))
        throw TarvikConnectorError::failed(TarvikL10n::s("stripe.secret.refused"));
    if (!key.starts_with("pk_"))
        throw TarvikConnectorError::failed(TarvikL10n::s("stripe.notpublishable"));
    const auto response = connectors::send(
        {.method = "POST",
         .url = connectors::address(stripe, "/v1/tokens"),
         .headers = {{"Authorization", "Bearer " + key}, {"Content-Type", "application/x-www-form-urlencoded"}},
         .timeout = std::chrono::seconds(20)});
    requireAcceptedKey(response, key);
    // Only the pk_live_ prefix counts as live; every other accepted pk_ key is labelled a test
    // key.
    return {{"stripe", TarvikL10n::s(key.starts_with("pk_live_") ? "stripe.mode.live" : "stripe.mode.test"),
             TarvikL10n::s("stripe.publishable.note"), stripe}};
}

std::string TarvikStripeConnector::fetch(std::string_view)
{
    return TarvikL10n::s("stripe.publishable.note");
}
