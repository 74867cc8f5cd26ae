#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

#include <chrono>
#include <string>
#include <string_view>

// The backend's build function, which calls the model provider with the backend's own keys.
namespace tarvik::buildFunction {

// What the function is sent: the model, the effort (null for none), whether to stream, and the
// provider-shaped body it forwards.
json::Value envelope(const std::string& model, json::Value effort, bool stream, json::Value body);

// The POST of `envelope` for the signed-in person, in JSON.
http::Request request(const json::Value& envelope, std::string_view key, std::string_view accessToken,
                      std::chrono::duration<double> timeout);

} // namespace tarvik::buildFunction
