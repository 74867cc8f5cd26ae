/*
 * Turns a refusal into the JSON response sent for it, with empty details written as null and the
 * hint always null, then adds the refusal's own headers after the response's.
 */
#include "TarvikBackend/Refusal.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::backend {

ServerResponse refusalAnswer(const Refusal& refusal)
{
    ServerResponse response = ServerResponse::json(
        refusal.status, {{"code", refusal.code},
                         {"details", refusal.details.empty() ? json::Value() : json::Value(refusal.details)},
                         {"hint", nullptr},
                         {"message", refusal.message}});
    response.headers.insert(response.headers.end(), refusal.headers.begin(), refusal.headers.end());
    return response;
}

} // namespace tarvik::backend
