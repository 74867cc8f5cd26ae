#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikMacApp/Pipeline/BuildFunction.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Supabase/HostedRequest.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::chrono::seconds functionTransportLeastTimeout{900};

// The path of an absolute address as written (still percent-encoded), without query or fragment.
std::string_view functionTransportPath(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    const std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t pathStart = url.find('/', authorityStart);
    if (pathStart == std::string_view::npos)
        return {};
    const std::string_view path = url.substr(pathStart);
    return path.substr(0, path.find_first_of("?#"));
}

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

tarvik::http::Response TarvikFunctionTransport::send(const tarvik::http::Request& request, std::stop_token stop) const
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
    const std::optional<tarvik::json::Value> body = tarvik::wire::parseObject(request.body);
    if (!body)
        throw TarvikModelFailure::network("The request had no body to forward.");
    std::optional<std::string> model;
    if (const std::string* named = tarvik::wire::stringMember(*body, "model"))
        model = *named;
    else
        model = modelInPath(request.url);
    if (!model)
        throw TarvikModelFailure::network("The request named no model.");

    const tarvik::json::Value* effort = tarvik::wire::member(*body, "effort");
    const tarvik::json::Value envelope = tarvik::buildFunction::envelope(
        *model, effort ? *effort : tarvik::json::Value(nullptr), false, *body);
    const tarvik::http::Request forwarded = tarvik::buildFunction::request(
        envelope, *key, *token,
        std::max<std::chrono::duration<double>>(request.timeout, functionTransportLeastTimeout));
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

std::optional<std::string> TarvikFunctionTransport::modelInPath(const std::optional<std::string>& url)
{
    if (!url)
        return std::nullopt;
    constexpr std::string_view marker = "/models/";
    const std::string_view path = functionTransportPath(*url);
    const std::size_t found = path.find(marker);
    if (found == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = path.substr(found + marker.size());
    const std::string_view model = rest.substr(0, rest.find_first_of(":/"));
    if (model.empty())
        return std::nullopt;
    return std::string(model);
}

const TarvikCredentials& TarvikServerHeldKey::credentials()
{
    static const TarvikCredentials held{[](const std::string&) { return std::optional<std::string>("server-held"); }};
    return held;
}
