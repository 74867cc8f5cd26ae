#include "TarvikMacApp/AgentTools/BackendFunction.hpp"

#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

namespace tarvik::backendFunction {

http::Response post(const std::string& name, const json::Value& body, const std::string& publishableKey,
                    const std::string& accessToken, std::chrono::seconds timeout, std::stop_token stop)
{
    static http::CurlHttpClient client;
    http::Request request{
        .method = "POST",
        .url = TarvikSupabaseConfig::projectURL() + "/functions/v1/" + name,
        .headers = {{"apikey", publishableKey},
                    {"Authorization", "Bearer " + accessToken},
                    {"content-type", "application/json"}},
        .body = json::dump(body),
        .timeout = timeout,
    };
    return client.send(request, stop);
}

json::Value answerObject(const std::string& body)
{
    auto answer = json::parseOrNothing(body);
    if (!answer || !answer->is_object())
        return json::Value::object();
    return std::move(*answer);
}

std::optional<std::string> text(const json::Value& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace tarvik::backendFunction
