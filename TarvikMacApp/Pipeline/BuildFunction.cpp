/*
 * Wraps a model turn, already written as the JSON of its wire shape, in an envelope and addresses
 * it as a signed POST. Nothing is sent here: the caller hands the finished request to an HTTP
 * client.
 */
#include "TarvikMacApp/Pipeline/BuildFunction.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

namespace tarvik::buildFunction {

http::Request request(const TarvikModelRequest& turn, bool stream, std::string_view key, std::string_view accessToken,
                      std::chrono::duration<double> timeout)
{
    const std::string& model = turn.model.model;
    json::Value envelope = json::Value::object();
    envelope["model"] = model;
    // An unset effort is written as null, so the key is present either way.
    envelope["effort"] = turn.model.effort ? json::Value(*turn.model.effort) : json::Value(nullptr);
    envelope["stream"] = stream;
    // The envelope already carries the effort, so the writer is told to leave it out here.
    envelope["body"] = wire::requestBody(wire::shapeOf(model), turn, {.effortInBody = false});
    http::Request request{.method = "POST",
                          .url = hosted::address("/functions/v1/build"),
                          .headers = hosted::signedHeaders(key, accessToken, {{"content-type", "application/json"}}),
                          .body = json::dump(envelope),
                          .timeout = timeout};
    if (stream)
        request.headers.push_back({"accept", "text/event-stream"});
    return request;
}

} // namespace tarvik::buildFunction
