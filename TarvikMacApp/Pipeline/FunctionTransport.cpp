#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikMacApp/Pipeline/BuildFunction.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <cstdio>

namespace {

// A turn of a mission may think and work for minutes before its answer starts.
constexpr std::chrono::seconds functionTransportTimeout{900};

// Whether `body` is a provider's error, which the function passes on: an object whose "error" is
// an object. The function's own refusals are not.
bool functionTransportIsProviderError(std::string_view body)
{
    const std::optional<tarvik::json::Value> object = tarvik::wire::parseObject(body);
    return object && tarvik::wire::objectMember(*object, "error");
}

} // namespace

TarvikFunctionTransport::TarvikFunctionTransport(TokenSource token)
    : TarvikFunctionTransport(std::move(token), TarvikMacChatRun::Connection::standard().client)
{}

TarvikFunctionTransport::TarvikFunctionTransport(TokenSource token, std::shared_ptr<tarvik::http::Client> session)
    : m_token(std::move(token)), m_session(std::move(session))
{}

TarvikModelGateway TarvikFunctionTransport::gateway(TokenSource token)
{
    return TarvikModelGateway::relayed(std::make_shared<TarvikFunctionTransport>(std::move(token)));
}

bool TarvikFunctionTransport::backendAnswers(const std::string& key, std::stop_token stop) const
{
    try {
        m_session->send({.method = "GET",
                         .url = tarvik::hosted::address("/auth/v1/settings"),
                         .headers = {{"apikey", key}},
                         .timeout = std::chrono::seconds(10)},
                        stop);
        return true;
    } catch (const tarvik::http::Error& error) {
        return error.kind == tarvik::http::Error::Kind::cancelled;
    }
}

tarvik::http::Response TarvikFunctionTransport::send(const TarvikModelRequest& turn, std::stop_token stop) const
{
    // Being signed out or having no backend waits for the person; trying again would not help.
    const std::optional<std::string> key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikModelFailure::personNeeded("This build has no project, so it cannot reach a model.");
    const std::optional<std::string> token = m_token();
    if (!token) {
        // No token also comes of a backend that cannot be reached to renew one: that is not the
        // person's session, and signing in again would not help.
        if (!backendAnswers(*key, stop))
            throw TarvikModelFailure::network("The backend at " + TarvikSupabaseConfig::projectURL() +
                                              " did not answer, so nothing was sent. Check that it is running and "
                                              "that this computer is online.");
        throw TarvikModelFailure::personNeeded("Sign in again — the session expired.");
    }
    const tarvik::http::Request forwarded = tarvik::buildFunction::request(turn, true, *key, *token,
                                                                           functionTransportTimeout);
    tarvik::http::Response answer = m_session->send(forwarded, stop);
    if (answer.status == 0)
        throw TarvikModelFailure::network("The function answered with nothing.");
    // The backend refusing a body larger than its function takes says nothing of the model's
    // window; told as a full context, the person would cut the conversation in vain.
    if (answer.status == 413 && !functionTransportIsProviderError(answer.body)) {
        char megabytes[32];
        std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(forwarded.body.size()) / 1e6);
        throw TarvikModelFailure::personNeeded("This request (" + std::string(megabytes) +
                                               " MB) is larger than the backend takes for one build, so no model "
                                               "saw it. Shorten the task or read fewer or smaller files.");
    }
    if (answer.status < 200 || answer.status > 299)
        return answer;
    if (const std::optional<tarvik::json::Value> object = tarvik::wire::parseObject(answer.body)) {
        const std::optional<std::int64_t> code = tarvik::wire::integerMember(*object, "code");
        if (code && *code != 200) {
            const std::string* message = tarvik::wire::stringMember(*object, "msg");
            throw TarvikModelFailure::network(message ? *message : "the provider refused the request");
        }
    }
    return answer;
}
