/*
 * Sends one JSON POST to a named backend function through the shared session and hands back the
 * response whatever its status: nothing here reads the status or body, so telling success from
 * failure is left to the caller.
 */
#include "TarvikMacApp/AgentTools/BackendFunction.hpp"

#include "TarvikServices/Supabase/HostedRequest.hpp"

namespace tarvik::backendFunction {

http::Response post(const std::string& name, const json::Value& body, const std::string& publishableKey,
                    const std::string& accessToken, std::chrono::seconds timeout, std::stop_token stop)
{
    const http::Request request{
        .method = "POST",
        .url = hosted::address("/functions/v1/" + name),
        .headers = hosted::signedHeaders(publishableKey, accessToken, {{"content-type", "application/json"}}),
        .body = json::dump(body),
        .timeout = timeout,
    };
    return hosted::sharedSession()->send(request, stop);
}

} // namespace tarvik::backendFunction
