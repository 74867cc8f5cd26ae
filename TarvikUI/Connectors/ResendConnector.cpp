/*
 * Lists the sending domains of a Resend account and describes one of them. Both operations go
 * through `resendGet`, which turns a refused or failed request into an exception, so the code
 * after it deals with a JSON object alone. The id of a listed domain is what a fetch puts into its
 * path.
 */
#include "TarvikUI/Connectors/ResendConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;
namespace text = tarvik::text;

namespace {

constexpr auto resend = TarvikConnectorKind::resend;

// One GET of the API, read as JSON. Resend names a refused key in its message whatever the status.
tarvik::json::Value resendGet(const std::string& path)
{
    const auto key = connectors::requireKey(resend);
    const auto response = connectors::send({.url = connectors::address(resend, path),
                                            .headers = {{"Authorization", "Bearer " + key}},
                                            .timeout = std::chrono::seconds(20)});
    // Parsed leniently at first because an error body need not be JSON; a body that cannot be
    // parsed simply yields no message.
    const auto body = tarvik::json::parseOrNothing(response.body);
    const auto message = body ? connectors::text(*body, "message") : std::nullopt;
    // Has to come before the success test, so that a message about the key counts as a refusal
    // under any status. A 400 saying `API key is invalid` matches once lowercased and becomes
    // `unauthorised`.
    if (response.status == 401 || response.status == 403 ||
        (message && text::lowercased(*message).find("api key") != std::string::npos))
        throw TarvikConnectorError::unauthorised();
    // The service's own message is preferred; a 500 with an unreadable body falls back to the
    // status.
    if (!connectors::isSuccess(response.status))
        throw message ? connectors::serviceFailure(*message, key) : connectors::statusFailure(response.status);
    return connectors::objectAt(connectors::answer(response.body), "");
}

} // namespace

std::vector<TarvikConnectorItem> TarvikResendConnector::search(std::string_view query)
{
    const auto answer = resendGet("/domains");
    const auto needle = text::lowercased(text::trimmingSpacesAndTabs(query));
    std::vector<TarvikConnectorItem> items;
    const auto* data = connectors::member(answer, "data");
    // An absent or null `data` means no domains, while any other value has to pass
    // `requiredArray`.
    if (!data || data->is_null())
        return items;
    const auto& domains = connectors::requiredArray(answer, "data", "");
    for (std::size_t index = 0; index < domains.size(); ++index) {
        // Names the place in the answer for the field readers, `data[2]` for the third domain.
        const auto path = "data[" + std::to_string(index) + "]";
        const auto& domain = connectors::objectAt(domains[index], path);
        auto id = connectors::requiredText(domain, "id", path);
        auto name = connectors::requiredText(domain, "name", path);
        std::vector<std::string> facts;
        // Absent facts are skipped, so the separator stands only between values that exist.
        for (const char* fact : {"status", "region"}) {
            if (auto value = connectors::optionalText(domain, fact, path))
                facts.push_back(std::move(*value));
        }
        if (needle.empty() || text::lowercased(name).find(needle) != std::string::npos)
            items.push_back({std::move(id), std::move(name), text::joined(facts, " · "), resend});
    }
    return items;
}

std::string TarvikResendConnector::fetch(std::string_view itemId)
{
    const auto domain = resendGet("/domains/" + connectors::segment(itemId));
    return connectors::requiredText(domain, "name", "") + " — " +
           connectors::optionalText(domain, "status", "").value_or("unknown");
}
