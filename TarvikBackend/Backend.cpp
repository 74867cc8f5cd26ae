#include "TarvikBackend/Backend.hpp"

#include "TarvikBackend/BuildPlan.hpp"
#include "TarvikBackend/CrossOrigin.hpp"
#include "TarvikBackend/ProviderRelay.hpp"
#include "TarvikPlatform/Json.hpp"

#include <openssl/crypto.h>

namespace tarvik::backend {
namespace {

bool sameSecret(std::string_view given, std::string_view expected)
{
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The build function's failures, in the provider error form the application reads.
ServerResponse buildRefusal(int status, const std::string& message)
{
    return ServerResponse::json(status, {{"error", {{"message", message}}}});
}

ServerResponse notFound()
{
    return ServerResponse::error(404, "There is nothing at this address.");
}

// Bad input ends in a clear answer, never in a dropped connection or a stopped server.
void answeringFailures(const ResponderPointer& responder, const std::function<void()>& work)
{
    try {
        work();
    } catch (const json::Value::exception&) {
        responder->respond(ServerResponse::error(400, "The body is not valid JSON of the expected form."));
    } catch (const json::DecodeError&) {
        responder->respond(ServerResponse::error(400, "The body is not valid JSON of the expected form."));
    } catch (const StoreError&) {
        responder->respond(ServerResponse::error(500, "The server could not read or write its data."));
    } catch (const std::exception&) {
        responder->respond(ServerResponse::error(500, "The server failed to answer this request."));
    }
}

ServerResponse wrongMethod()
{
    return ServerResponse::error(405, "This address does not take that method.");
}

} // namespace

Backend::Backend(const BackendOptions& options, const InstallationKeys& keys, ProviderRelay& relay, Offload offload)
    : m_options(options),
      m_publishableKey(keys.publishableKey),
      m_store(options.dataFolder / "backend.sqlite3"),
      m_wallets(m_store, *options.clock),
      m_mailer(options.mail, options.console),
      m_auth(m_store, m_wallets, m_mailer, AccessTokenSigner(keys.signingSecret), *options.clock,
             options.accessTokenLifetime),
      m_tables(m_store),
      m_web(options.searchURL, options.allowLoopbackFetch),
      m_computer(options.computer, *options.clock, options.dataFolder),
      m_relay(relay),
      m_offload(std::move(offload))
{
    if (options.replayFolder)
        m_replays = Replays::load(*options.replayFolder);
}

void Backend::handle(ServerRequest request, ResponderPointer responder)
{
    // A browser asks before it sends anything with a key or a token; it asks without them.
    if (request.method == "OPTIONS")
        return responder->respond(preflightAnswer(request, m_ownOrigin));
    responder = answeringOrigin(request, std::move(responder), m_ownOrigin);
    answeringFailures(responder, [&] { route(request, responder); });
}

void Backend::offloaded(const ResponderPointer& responder, std::function<ServerResponse()> work)
{
    m_offload(
        [responder, work = std::move(work)] { answeringFailures(responder, [&] { responder->respond(work()); }); });
}

void Backend::route(const ServerRequest& request, const ResponderPointer& responder)
{
    const std::string& path = request.path;
    // Reached from a browser or the maker's site, which hold no publishable key.
    if (path == "/api/welcome")
        return responder->respond(request.method == "POST" ? welcome(request) : wrongMethod());
    if (path == "/auth/v1/authorize") {
        if (request.method != "GET" && request.method != "POST")
            return responder->respond(wrongMethod());
        return offloaded(responder, [this, request] { return m_auth.authorizePage(request); });
    }

    if (!sameSecret(request.header("apikey").value_or(""), m_publishableKey))
        return responder->respond(
            ServerResponse::error(401, "The request needs this server's publishable key in its \"apikey\" header."));

    if (path == "/auth/v1/otp")
        return request.method == "POST" ? offloaded(responder, [this, request] { return m_auth.sendCode(request); })
                                        : responder->respond(wrongMethod());
    if (path == "/auth/v1/verify")
        return responder->respond(request.method == "POST" ? m_auth.verify(request) : wrongMethod());
    if (path == "/auth/v1/token")
        return responder->respond(request.method == "POST" ? m_auth.token(request) : wrongMethod());
    if (path == "/auth/v1/user")
        return responder->respond(request.method == "GET" ? m_auth.user(request) : wrongMethod());

    const bool isTable = path.starts_with("/rest/v1/");
    const bool isFunction = path.starts_with("/functions/v1/");
    if (!isTable && !isFunction)
        return responder->respond(notFound());
    const std::string name = path.substr(isTable ? 9 : 14);
    if (isFunction && (name == "google" || name == "link"))
        return responder->respond(
            ServerResponse::error(501, "The " + name + " function is not available on this server."));

    const auto user = m_auth.authenticate(request);
    if (!user)
        return responder->respond(ServerResponse::error(401, "The access token is not valid or has expired."));
    if (isTable)
        return responder->respond(withBalance(m_tables.handle(request, name, user->userID), user->userID));
    if (request.method != "POST")
        return responder->respond(wrongMethod());
    if (name == "build")
        return build(request, *user, responder);
    if (name == "web") {
        const std::string userID = user->userID;
        return offloaded(responder, [this, request, userID] { return withBalance(m_web.handle(request), userID); });
    }
    if (name == "computer") {
        const std::string userID = user->userID;
        return offloaded(responder, [this, request, userID] { return m_computer.handle(request, userID); });
    }
    if (name == "account") {
        m_auth.deleteAccount(user->userID);
        return responder->respond(ServerResponse::json(200, {{"deleted", true}}));
    }
    responder->respond(notFound());
}

void Backend::build(const ServerRequest& request, const AccessClaims& user, const ResponderPointer& responder)
{
    auto read = readEnvelope(request.body);
    if (const auto* problem = std::get_if<std::string>(&read))
        return responder->respond(withBalance(buildRefusal(400, *problem), user.userID));
    auto& envelope = std::get<BuildEnvelope>(read);
    if (m_wallets.balance(user.userID) <= 0)
        return responder->respond(withBalance(buildRefusal(402, "No credits left."), user.userID));
    const std::int64_t cost = Wallets::cost(envelope.model, envelope.effort);

    if (m_replays) {
        const WireShape shape = wireShapeOf(envelope.model);
        const std::string balance = std::to_string(m_wallets.charge(user.userID, cost, envelope.model));
        if (!envelope.stream)
            return responder->respond({200,
                                       {{"content-type", "application/json"}, {"X-Tarvik-Credits", balance}},
                                       m_replays->wholeAnswerFor(shape)});
        const auto& recording = m_replays->streamFor(shape, lastUserText(shape, envelope.body));
        return m_relay.replay(recording.events, m_options.replayPace, responder,
                              {{"content-type", "text/event-stream"}, {"X-Tarvik-Credits", balance}});
    }

    auto plan = planProviderCall(envelope, m_options.keys, m_options.endpoints);
    if (const auto* problem = std::get_if<std::string>(&plan))
        return responder->respond(withBalance(buildRefusal(400, *problem), user.userID));
    m_relay.forward(
        std::move(std::get<ProviderCall>(plan)), responder,
        [this, userID = user.userID, cost, model = envelope.model](int status, ProviderRelay::Proceed proceed) {
            m_offload([this, userID, cost, model, status, proceed = std::move(proceed)] {
                // Only an answer the provider accepted costs credits. The answer goes on
                // even when the store fails: the person's reply is not held hostage to
                // the ledger, and the next build reads the balance again.
                std::vector<http::Header> headers;
                try {
                    const std::int64_t balance = status >= 200 && status <= 299 ? m_wallets.charge(userID, cost, model)
                                                                                : m_wallets.balance(userID);
                    headers.push_back({"X-Tarvik-Credits", std::to_string(balance)});
                } catch (const std::exception&) {}
                proceed(std::move(headers));
            });
        });
}

ServerResponse Backend::welcome(const ServerRequest& request)
{
    const json::Value body = json::parse(request.body);
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string())
        return ServerResponse::error(400, "The welcome notice needs an \"email\".");
    const std::string name = body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "";
    m_store.execute("INSERT INTO welcomes(email, name, received_at) VALUES(?, ?, ?)",
                    {body["email"].get<std::string>(), name, m_options.clock->now().unixSeconds()});
    return ServerResponse::json(200, {{"recorded", true}});
}

ServerResponse Backend::withBalance(ServerResponse response, const std::string& userID)
{
    response.headers.push_back({"X-Tarvik-Credits", std::to_string(m_wallets.balance(userID))});
    return response;
}

} // namespace tarvik::backend
