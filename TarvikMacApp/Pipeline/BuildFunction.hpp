#pragma once

#include "TarvikPlatform/Http.hpp"

#include <chrono>
#include <string_view>

struct TarvikModelRequest;

// The backend's build function, which calls the model provider with the backend's own keys: the one
// road of the application's model turns, chats and missions alike.
namespace tarvik::buildFunction {

// The POST of one model turn for the signed-in person: {"model", "effort", "stream", "body"}, the
// body written for the model's wire shape by the one request writer. The effort (null for none)
// travels beside the body, and the function writes it as the provider takes it; so does the
// streaming switch.
http::Request request(const TarvikModelRequest& turn, bool stream, std::string_view key, std::string_view accessToken,
                      std::chrono::duration<double> timeout);

} // namespace tarvik::buildFunction
