#include "TarvikMacApp/Pipeline/BuildFunction.hpp"

#include "TarvikUI/Supabase/HostedRequest.hpp"

namespace tarvik::buildFunction {

json::Value envelope(const std::string& model, json::Value effort, bool stream, json::Value body)
{
    json::Value envelope = json::Value::object();
    envelope["model"] = model;
    envelope["effort"] = std::move(effort);
    envelope["stream"] = stream;
    envelope["body"] = std::move(body);
    return envelope;
}

http::Request request(const json::Value& envelope, std::string_view key, std::string_view accessToken,
                      std::chrono::duration<double> timeout)
{
    return {.method = "POST",
            .url = hosted::address("/functions/v1/build"),
            .headers = hosted::signedHeaders(key, accessToken, {{"content-type", "application/json"}}),
            .body = json::dump(envelope),
            .timeout = timeout};
}

} // namespace tarvik::buildFunction
