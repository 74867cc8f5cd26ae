#include "TarvikUI/Connectors/OAuthHTTP.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>
#include <optional>

namespace {

std::optional<std::string> refusalMessage(const tarvik::json::Value& body)
{
    using tarvik::connectors::text;
    if (const auto* error = tarvik::connectors::member(body, "error"); error && error->is_object()) {
        if (auto message = text(*error, "message"))
            return message;
    }
    for (const char* key : {"error_description", "detail", "message", "error"}) {
        if (auto message = text(body, key))
            return message;
    }
    return std::nullopt;
}

std::string switchedOffSentence(std::string_view message)
{
    const auto words = tarvik::text::splitDroppingEmpty(message, ' ');
    std::vector<std::string> firstWords;
    for (std::size_t index = 0; index < words.size() && index < 3; ++index)
        firstWords.emplace_back(words[index]);
    return tarvik::text::joined(firstWords, " ") +
           " is switched off for this Google project. Turn it on in Google Cloud Console under APIs & Services, "
           "then connect again.";
}

} // namespace

tarvik::http::Response TarvikOAuthHTTP::send(const std::string& url, std::string_view bearer, std::string_view accept)
{
    auto response = tarvik::connectors::send(
        {.url = url,
         .headers = {{"Authorization", "Bearer " + std::string(bearer)}, {"Accept", std::string(accept)}},
         .timeout = std::chrono::seconds(25)});
    if (response.status == 401 || response.status == 403)
        throw tarvik::connectors::serviceFailure(reason(response.body, response.status), bearer);
    return response;
}

std::string TarvikOAuthHTTP::reason(std::string_view body, int status)
{
    const auto parsed = tarvik::json::parseOrNothing(body);
    const auto message = parsed && parsed->is_object() ? refusalMessage(*parsed) : std::nullopt;
    if (message && !message->empty()) {
        if (message->find("has not been used in project") != std::string::npos ||
            (message->find("Google") != std::string::npos &&
             tarvik::text::lowercased(*message).find("is disabled") != std::string::npos))
            return switchedOffSentence(*message);
        const auto lower = tarvik::text::lowercased(*message);
        if (lower.find("insufficient") != std::string::npos || lower.find("scope") != std::string::npos)
            return "Google did not grant everything this needs: " + *message;
        return *message;
    }
    if (status == 401)
        return "The key or account was refused. Connect it again.";
    return "The service refused the request (HTTP " + std::to_string(status) + ").";
}
