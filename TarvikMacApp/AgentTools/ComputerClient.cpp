/*
 * Turns one operation on the cloud computer into a request to the "computer" backend function, and
 * its answer into JSON or an exception. `run` is a layer over `call`: it sends the exec verb and
 * reads the command's output from the answer. Neither keeps state between calls, and the access
 * token is asked for anew each time.
 */
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

namespace backendFunction = tarvik::backendFunction;
namespace hosted = tarvik::hosted;
namespace json = tarvik::json;

std::chrono::seconds TarvikComputerClient::timeout(TarvikComputerVerb verb)
{
    return std::chrono::seconds(verb == TarvikComputerVerb::desktop ? 210 : 60);
}

json::Value TarvikComputerClient::call(TarvikComputerVerb verb, const std::optional<std::string>& sandbox,
                                       const std::optional<json::Value>& body, const AccessToken& token,
                                       std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    // Key and token are checked before anything is sent. Status 0 marks a failure without an HTTP
    // status; a missing token is given 401 here, without asking the server.
    if (!key)
        throw TarvikComputerError(0, "This build has no project configured.");
    const auto accessToken = token ? token() : std::nullopt;
    if (!accessToken)
        throw TarvikComputerError(401, "Sign in again — the session expired.");

    json::Value request = {{"verb", std::string(tarvik::rawName(verb))}};
    // An absent sandbox or body leaves its key out of the request instead of sending null.
    if (sandbox)
        request["sandbox"] = *sandbox;
    if (body)
        request["body"] = *body;
    const auto response = backendFunction::post("computer", request, *key, *accessToken, timeout(verb), stop);
    if (response.status == 0)
        throw TarvikComputerError(0, "No response from the server.");
    json::Value answer = hosted::objectOrEmpty(response.body);
    if (response.status >= 200 && response.status <= 299)
        return answer;
    // This function's answers put the readable sentence under "message"; "error" is the fallback.
    auto message = hosted::text(answer, "message");
    if (!message)
        message = hosted::text(answer, "error");
    // With neither field in the answer, a status of 500 reads "HTTP 500".
    throw TarvikComputerError(response.status, message.value_or("HTTP " + std::to_string(response.status)));
}

TarvikComputerRun TarvikComputerClient::run(const std::string& command, const std::string& sandbox,
                                            const AccessToken& token, std::stop_token stop)
{
    const json::Value answer = call(TarvikComputerVerb::exec, sandbox, json::Value{{"command", command}}, token,
                                    std::move(stop));
    const auto standardOutput = hosted::text(answer, "stdout");
    // An error beside "stdout" does not throw: the output is returned and the error text dropped.
    // Without "stdout" it becomes a 502, although the HTTP call itself succeeded.
    if (const auto error = hosted::text(answer, "error"); error && !standardOutput)
        throw TarvikComputerError(502, *error);
    TarvikComputerRun result;
    result.standardOutput = standardOutput.value_or("");
    result.standardError = hosted::text(answer, "stderr").value_or("");
    if (auto exitCode = answer.find("exitCode"); exitCode != answer.end() && exitCode->is_number_integer())
        result.exitCode = exitCode->get<int>();
    return result;
}
