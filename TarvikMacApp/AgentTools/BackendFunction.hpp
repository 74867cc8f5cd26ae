#pragma once

#include "TarvikPlatform/Json.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tarvik::http {
struct Response;
}

namespace tarvik::backendFunction {

// Gives the signed-in person's access token, or nothing when nobody is signed in; asked once per call.
using AccessToken = std::function<std::optional<std::string>()>;

// POSTs `body` (written compactly) to "/functions/v1/<name>" on the project address with the
// publishable key, the bearer token and the JSON content type, in that order, and nothing else.
// Transport failures are thrown as the platform's http::Error.
http::Response post(const std::string& name, const json::Value& body, const std::string& publishableKey,
                    const std::string& accessToken, std::chrono::seconds timeout, std::stop_token stop);

} // namespace tarvik::backendFunction
