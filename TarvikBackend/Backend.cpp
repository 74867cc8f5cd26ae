#include "TarvikBackend/Backend.hpp"

#include "TarvikBackend/BuildPlan.hpp"
#include "TarvikBackend/CrossOrigin.hpp"
#include "TarvikBackend/ProviderRelay.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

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

// The sentence an answer gives, for the console.
std::string messageOf(const ServerResponse& response)
{
    try {
        const json::Value body = json::parse(response.body);
        if (body.is_object()) {
            for (const char* key : {"message", "msg"}) {
                if (const auto found = body.find(key); found != body.end() && found->is_string())
                    return found->get<std::string>();
            }
            if (const auto error = body.find("error"); error != body.end() && error->is_object()) {
                if (const auto found = error->find("message"); found != error->end() && found->is_string())
                    return found->get<std::string>();
            }
        }
    } catch (const std::exception&) {}
    return "no message";
}

ServerResponse wrongMethod()
{
    return ServerResponse::error(405, "This address does not take that method.");
}

} // namespace

// The answer to one request, which says on the console why the request failed whenever it did:
// the route and the cause on one line, never a token or a key.
class RouteResponder final : public Responder, public std::enable_shared_from_this<RouteResponder> {
public:
    RouteResponder(ResponderPointer inner, std::string route, const std::function<void(const std::string&)>& console)
        : m_inner(std::move(inner)), m_route(std::move(route)), m_console(console)
    {}

    void respond(ServerResponse response) override
    {
        if (response.status >= 400)
            log(std::to_string(response.status) + " " + messageOf(response));
        m_inner->respond(std::move(response));
    }
    // A failure whose cause is more than the answer says.
    void fail(ServerResponse response, const std::string& cause)
    {
        log(std::to_string(response.status) + " " + messageOf(response) + " (" + cause + ")");
        m_inner->respond(std::move(response));
    }
    void beginStream(int status, std::vector<http::Header> headers) override
    {
        if (status >= 400)
            log(std::to_string(status) + " from the provider");
        m_inner->beginStream(status, std::move(headers));
    }
    void write(std::string piece, std::function<void(bool)> written) override
    {
        m_inner->write(std::move(piece), [self = shared_from_this(), written = std::move(written)](bool ok) {
            if (!ok && !self->m_clientGone.exchange(true))
                self->log("the client went away during the answer");
            if (written)
                written(ok);
        });
    }
    void endStream() override { m_inner->endStream(); }
    void whenClientGone(std::function<void()> gone) override { m_inner->whenClientGone(std::move(gone)); }
    boost::asio::any_io_executor executor() override { return m_inner->executor(); }
    void log(const std::string& cause) { m_console(m_route + ": " + cause); }

private:
    ResponderPointer m_inner;
    std::string m_route;
    const std::function<void(const std::string&)>& m_console;
    std::atomic<bool> m_clientGone = false;
};

namespace {

// Bad input ends in a clear answer, never in a dropped connection or a stopped server.
void answeringFailures(RouteResponder& responder, const std::function<void()>& work)
{
    const auto invalid = [&](const std::exception& error) {
        responder.fail(ServerResponse::error(400, "The body is not valid JSON of the expected form."), error.what());
    };
    try {
        work();
    } catch (const json::Value::exception& error) {
        invalid(error);
    } catch (const json::DecodeError& error) {
        invalid(error);
    } catch (const StoreError& error) {
        responder.fail(ServerResponse::error(500, "The server could not read or write its data."), error.what());
    } catch (const std::exception& error) {
        responder.fail(ServerResponse::error(500, "The server failed to answer this request."), error.what());
    }
}

} // namespace

Backend::Backend(const BackendOptions& options, const InstallationKeys& keys, ProviderRelay& relay, Pools pools)
    : m_options(options),
      m_publishableKey(keys.publishableKey),
      m_store(options.dataFolder / "backend.sqlite3"),
      m_wallets(m_store, *options.clock, options.startingCredits),
      m_mailer(options.mail, options.console),
      m_auth(m_store, m_wallets, m_mailer, AccessTokenSigner(keys.signingSecret),
             hmacSha256(keys.signingSecret, "sign-in codes"), *options.clock, options.accessTokenLifetime),
      m_providerSignIn(m_store, options.accounts, *options.clock, std::make_shared<http::CurlHttpClient>()),
      m_tables(m_store, options.tables),
      m_collectionRows(m_store, options.tables, *options.clock),
      m_sharedApps(m_store, *options.clock, options.sharedAppInsertsPerHour),
      m_invites(m_store, m_wallets, *options.clock, options.inviteCredits),
      m_web(options.searchURL, options.allowLoopbackFetch, options.loopbackOriginsRead),
      m_computer(options.computer, *options.clock, options.dataFolder),
      m_relay(relay),
      m_pools(std::move(pools))
{
    if (options.replayFolder) {
        m_replays = Replays::load(*options.replayFolder, options.moreReplayFolders);
        // Recordings of the model providers alone leave the generation service without a stand-in.
        if (std::filesystem::is_directory(*options.replayFolder / "kie"))
            m_kie.emplace(*options.replayFolder);
    }
}

void Backend::handle(ServerRequest request, ResponderPointer responder)
{
    // A browser asks before it sends anything with a key or a token; it asks without them.
    if (request.method == "OPTIONS")
        return responder->respond(preflightAnswer(request, m_ownOrigin));
    auto answer = std::make_shared<RouteResponder>(answeringOrigin(request, std::move(responder), m_ownOrigin),
                                                   request.method + " " + request.path, m_options.console);
    answeringFailures(*answer, [&] { route(request, answer); });
}

void Backend::offloaded(const Offload& pool, const Answer& responder, std::function<ServerResponse()> work)
{
    pool([responder, work = std::move(work)] { answeringFailures(*responder, [&] { responder->respond(work()); }); });
}

bool Backend::routeKeyless(const ServerRequest& request, const Answer& responder)
{
    const std::string& path = request.path;
    // Reached from a browser or the maker's site, which hold no publishable key.
    if (path == "/api/welcome") {
        responder->respond(request.method == "POST" ? welcome(request) : wrongMethod());
        return true;
    }
    if (path == "/auth/v1/authorize") {
        if (request.method != "GET" && request.method != "POST")
            responder->respond(wrongMethod());
        // Signing in to this server stays the e-mail code page whatever provider is named; a
        // sign-in that asks for the provider's permissions connects that account instead.
        else if (request.method == "GET" && request.queryItem("provider") && request.queryItem("scopes"))
            responder->respond(m_providerSignIn.start(request, m_ownOrigin));
        else
            offloaded(m_pools.mail, responder, [this, request] { return m_auth.authorizePage(request); });
        return true;
    }
    // An invitation link opened in a browser, which hands it on to the application.
    if (path.starts_with("/invite/")) {
        responder->respond(request.method == "GET" ? InviteFunction::page(std::string_view(path).substr(8))
                                                   : wrongMethod());
        return true;
    }
    // A shared app's link opened in a browser, which hands it on to the application.
    if (path.starts_with("/a/")) {
        responder->respond(request.method == "GET" ? m_sharedApps.page(std::string_view(path).substr(3))
                                                   : wrongMethod());
        return true;
    }
    // The generation service's stand-in speaks the service's own paths and keys, not this server's;
    // only recordings answer there.
    if (path.starts_with(KieStandIn::prefix)) {
        if (!m_kie)
            responder->respond(notFound());
        else
            m_kie->handle(request, m_ownOrigin, *m_replays, m_relay, m_options.replayPace, responder);
        return true;
    }
    if (path == "/auth/v1/callback") {
        if (request.method != "GET")
            responder->respond(wrongMethod());
        else
            offloaded(m_pools.waiting, responder,
                      [this, request] { return m_providerSignIn.finish(request, m_ownOrigin); });
        return true;
    }
    // The e-mail link a browser opens carries no key. This server sends no such links, so every one
    // is refused back to the application's own callback.
    if (path == "/auth/v1/verify" && request.method == "GET") {
        responder->respond(Auth::expiredLink(request.queryItem("redirect_to").value_or("")));
        return true;
    }
    return false;
}

bool Backend::routeSignIn(const ServerRequest& request, const Answer& responder)
{
    const std::string& path = request.path;
    const auto answer = [&](const std::string& method, const std::function<ServerResponse()>& respond) {
        responder->respond(request.method == method ? respond() : wrongMethod());
        return true;
    };
    if (path == "/auth/v1/otp") {
        if (request.method == "POST")
            offloaded(m_pools.mail, responder, [this, request] { return m_auth.sendCode(request); });
        else
            responder->respond(wrongMethod());
        return true;
    }
    if (path == "/auth/v1/verify")
        return answer("POST", [&] { return m_auth.verify(request); });
    if (path == "/auth/v1/token")
        return answer("POST", [&] { return m_auth.token(request); });
    if (path == "/auth/v1/user")
        return answer("GET", [&] { return m_auth.user(request); });
    if (path == "/auth/v1/settings")
        return answer("GET", [&] { return m_providerSignIn.settings(); });
    if (path == "/auth/v1/logout")
        return answer("POST", [&] { return m_auth.logout(request); });
    return false;
}

void Backend::routeFunction(const ServerRequest& request, const std::string& name, const AccessClaims& user,
                            const Answer& responder)
{
    if (request.method != "POST")
        return responder->respond(wrongMethod());
    if (name == "build")
        return build(request, user, responder);
    const std::string userID = user.userID;
    if (name == "web")
        return offloaded(m_pools.waiting, responder,
                         [this, request, userID] { return withBalance(m_web.handle(request), userID); });
    if (name == "computer")
        return offloaded(m_pools.waiting, responder,
                         [this, request, userID] { return m_computer.handle(request, userID); });
    if (name == "google")
        return offloaded(m_pools.waiting, responder,
                         [this, request, userID] { return m_providerSignIn.renew(request, userID); });
    if (name == "invite")
        return responder->respond(m_invites.handle(request, userID));
    if (name == "account") {
        m_auth.deleteAccount(userID);
        return responder->respond(ServerResponse::json(200, {{"deleted", true}}));
    }
    responder->respond(notFound());
}

void Backend::route(const ServerRequest& request, const Answer& responder)
{
    if (routeKeyless(request, responder))
        return;
    if (!sameSecret(request.header("apikey").value_or(""), m_publishableKey))
        return responder->respond(
            ServerResponse::error(401, "The request needs this server's publishable key in its \"apikey\" header."));
    if (routeSignIn(request, responder))
        return;

    const std::string& path = request.path;
    const bool isTable = path.starts_with("/rest/v1/");
    const bool isFunction = path.starts_with("/functions/v1/");
    if (!isTable && !isFunction)
        return responder->respond(notFound());
    const std::string name = path.substr(isTable ? 9 : 14);
    if (isFunction && name == "link")
        return responder->respond(
            ServerResponse::error(501, "The " + name + " function is not available on this server."));

    // Shared rows and shared apps are reached by whoever runs a shared app, signed in or not: the
    // publishable key is the bearer here, and it opens these two tables and nothing else.
    if (isTable && (name == CollectionRows::table || name == SharedApps::table)) {
        if (!sameSecret(request.header("authorization").value_or(""), "Bearer " + m_publishableKey))
            return responder->respond(
                ServerResponse::error(401, "Shared apps and rows are reached with the publishable key as the bearer."));
        return responder->respond(name == SharedApps::table ? m_sharedApps.handle(request)
                                                            : m_collectionRows.handle(request));
    }

    const auto user = m_auth.authenticate(request);
    if (!user)
        return responder->respond(ServerResponse::error(401, "The access token is not valid or has expired."));
    if (isTable)
        return responder->respond(withBalance(m_tables.handle(request, name, user->userID), user->userID));
    routeFunction(request, name, *user, responder);
}

void Backend::build(const ServerRequest& request, const AccessClaims& user, const Answer& responder)
{
    auto read = readEnvelope(request.body);
    if (const auto* problem = std::get_if<std::string>(&read))
        return responder->respond(withBalance(buildRefusal(400, *problem), user.userID));
    auto& envelope = std::get<BuildEnvelope>(read);
    std::optional<ProviderCall> call;
    if (!m_replays) {
        auto plan = planProviderCall(envelope, m_options.keys, m_options.endpoints);
        if (const auto* problem = std::get_if<std::string>(&plan))
            return responder->respond(withBalance(buildRefusal(400, *problem), user.userID));
        call = std::move(std::get<ProviderCall>(plan));
    }

    // The cost is taken before the provider is called, so concurrent builds never spend credits
    // the account does not have, and a build whose charge cannot be written is not served.
    const std::int64_t cost = Wallets::cost(envelope.model, envelope.effort);
    const std::string asked = lastUserText(envelope.shape, envelope.body);
    std::optional<Wallets::Route> route;
    if (const auto routed = routedMessage(asked)) {
        // The dispatcher asks the smallest model; a question sent to a dearer one is a build like
        // any other, or a client could buy two large answers for the price of one.
        if (cost == Wallets::leastCost)
            route = Wallets::Route{std::string(*routed), true};
    } else {
        route = Wallets::Route{asked, false};
    }
    std::optional<Wallets::Reservation> reservation;
    try {
        reservation = m_wallets.reserve(user.userID, cost, envelope.model, route);
    } catch (const StoreError& error) {
        return responder->fail(buildRefusal(503, "The server could not record the charge for this build. Try again."),
                               error.what());
    }
    if (!reservation) {
        const std::int64_t balance = m_wallets.balance(user.userID);
        return responder->respond(withBalance(
            buildRefusal(402, balance <= 0 ? "No credits left." : "Not enough credits for this build."), user.userID));
    }
    const std::string balance = std::to_string(reservation->balance);

    if (m_replays) {
        // The client says an answer was recorded wherever it shows it, or every build offline
        // would pass for a model's own work.
        const http::Header recorded{std::string(recordedHeader), "1"};
        const WireShape shape = envelope.shape;
        const std::string instructions = instructionsText(shape, envelope.body);
        const std::size_t answered = answersSoFar(shape, envelope.body);
        if (!envelope.stream)
            return responder->respond({200,
                                       {{"content-type", "application/json"}, {"X-Tarvik-Credits", balance}, recorded},
                                       m_replays->wholeAnswerFor(shape, instructions, answered)});
        const auto& recording = m_replays->streamFor(shape, asked, instructions, answered);
        return m_relay.replay(recording.events, m_options.replayPace, responder,
                              {{"content-type", "text/event-stream"}, {"X-Tarvik-Credits", balance}, recorded});
    }

    // Only an answer the provider accepted costs credits; anything else gives them back before
    // the client hears of it, while an accepted answer starts at once. An accepted answer none of
    // which reached the client costs nothing. Credits are counted per build: one that reached the
    // client in part costs the whole build, or a client could read all but the last event and
    // leave to build for less.
    m_relay.forward(
        std::move(*call), responder,
        [this, userID = user.userID, reservation = *reservation](int status, ProviderRelay::Proceed proceed) {
            if (status >= 200 && status <= 299)
                return proceed({{"X-Tarvik-Credits", std::to_string(reservation.balance)}});
            m_pools.store([this, userID, reservation, proceed = std::move(proceed)] {
                proceed({{"X-Tarvik-Credits", std::to_string(refunded(userID, reservation))}});
            });
        },
        [this, userID = user.userID, reservation = *reservation, responder](ServerResponse failure) {
            m_pools.store([this, userID, reservation, responder, failure = std::move(failure)]() mutable {
                refunded(userID, reservation);
                responder->respond(std::move(failure));
            });
        },
        [this, userID = user.userID, reservation = *reservation](int status, bool reachedClient) {
            if (status < 200 || status > 299 || reachedClient)
                return;
            m_pools.store([this, userID, reservation] { refunded(userID, reservation); });
        });
}

std::int64_t Backend::refunded(const std::string& userID, const Wallets::Reservation& reservation)
{
    try {
        m_wallets.refund(userID, reservation);
        return reservation.balance + reservation.cost;
    } catch (const StoreError& error) {
        m_options.console("POST /functions/v1/build: could not give back " + std::to_string(reservation.cost) +
                          " credits of an unanswered build (" + error.what() + ")");
        return reservation.balance;
    }
}

ServerResponse Backend::welcome(const ServerRequest& request)
{
    // Anyone may post here without a key, so each notice is small and the hour's count bounded.
    constexpr std::size_t largestNotice = 2048;
    constexpr std::size_t longestName = 200;
    constexpr std::int64_t noticesPerHour = 100;
    if (request.body.size() > largestNotice)
        return ServerResponse::error(413, "The welcome notice is too large.");
    const json::Value body = json::parse(request.body);
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string())
        return ServerResponse::error(400, "The welcome notice needs an \"email\".");
    const auto email = normalisedEmail(body["email"].get<std::string>());
    if (!email)
        return ServerResponse::error(400, "The welcome notice needs an \"email\".");
    const std::string name = body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "";
    if (name.size() > longestName)
        return ServerResponse::error(413, "The name in the welcome notice is too long.");
    const double now = m_options.clock->now().unixSeconds();
    bool limited = false;
    m_store.transaction([&] {
        const auto recent = m_store.query("SELECT count(*) FROM welcomes WHERE received_at > ?", {now - 3600});
        limited = std::get<std::int64_t>(recent.front().front()) >= noticesPerHour;
        if (!limited)
            m_store.execute("INSERT INTO welcomes(email, name, received_at) VALUES(?, ?, ?)", {*email, name, now});
    });
    if (limited)
        return ServerResponse::error(429, "Too many welcome notices arrived this hour. Try again later.");
    return ServerResponse::json(200, {{"recorded", true}});
}

ServerResponse Backend::withBalance(ServerResponse response, const std::string& userID)
{
    response.headers.push_back({"X-Tarvik-Credits", std::to_string(m_wallets.balance(userID))});
    return response;
}

} // namespace tarvik::backend
