/*
 * Builds a backend server for a test and talks to it over HTTP as a client would. Everything but
 * the option helpers and the console readers needs start to have run, since it creates the server.
 * Console lines from the server are kept in a list guarded by a mutex, and sign-in reads its
 * one-time code back from there.
 */
#include "BackendSupport/BackendFixture.hpp"

namespace tarvik::testing {

void BackendFixture::start(const std::function<void(backend::BackendOptions&)>& configure)
{
    backend::BackendOptions options;
    options.port = 0;
    options.threads = 2;
    options.dataFolder = home / "backend";
    options.clock = &clock;
    options.replayPace = std::chrono::milliseconds(0);
    options.console = [this](const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_console.push_back(line);
    };
    // Runs after the defaults are set, so a test can override each of them. Replacing the console
    // callback leaves codeFor with no lines to search.
    if (configure)
        configure(options);
    server = std::make_unique<backend::BackendServer>(options);
}

void BackendFixture::forwardModelsTo(const LoopbackServer& provider, backend::BackendOptions& options)
{
    options.keys.anthropic = "anthropic-test-key";
    options.endpoints.anthropic = provider.url("/v1/messages");
    options.keys.openAI = "openai-test-key";
    options.endpoints.openAIChat = provider.url("/v1/chat/completions");
    options.endpoints.openAIResponses = provider.url("/v1/responses");
    options.keys.gemini = "gemini-test-key";
    options.endpoints.gemini = provider.url("/v1beta");
}

void BackendFixture::startForwardingTo(const LoopbackServer& provider)
{
    // Capturing by reference is fine here, because start calls the function before it returns.
    start([&](backend::BackendOptions& options) { forwardModelsTo(provider, options); });
}

void BackendFixture::pointClientsHere()
{
    m_clientAddress.emplace("TARVIK_BACKEND_URL", server->url());
    m_clientKey.emplace("TARVIK_BACKEND_KEY", server->publishableKey());
}

http::Response BackendFixture::call(const std::string& method, const std::string& path, const std::string& body,
                                    const std::string& bearer, std::vector<http::Header> headers)
{
    headers.insert(headers.begin(), {"apikey", server->publishableKey()});
    if (!bearer.empty())
        headers.push_back({"Authorization", "Bearer " + bearer});
    if (!body.empty())
        headers.push_back({"content-type", "application/json"});
    return client.send({.method = method, .url = server->url() + path, .headers = headers, .body = body});
}

http::Response BackendFixture::post(const std::string& path, const json::Value& body, const std::string& bearer)
{
    return call("POST", path, json::dump(body), bearer);
}

std::string BackendFixture::codeFor(const std::string& email) const
{
    std::lock_guard lock(m_mutex);
    const std::string prefix = "Sign-in code for " + email + ": ";
    // Searches from the newest line back, so a repeated request for one address yields the latest
    // code. For email "x", the line "Sign-in code for x: 123" gives "123"; no match gives an empty
    // string.
    for (auto line = m_console.rbegin(); line != m_console.rend(); ++line) {
        if (line->starts_with(prefix))
            return line->substr(prefix.size());
    }
    return {};
}

std::vector<std::string> BackendFixture::console() const
{
    std::lock_guard lock(m_mutex);
    return m_console;
}

SignedIn BackendFixture::signIn(const std::string& email)
{
    // Must come before verify, as this request is what puts the code on the console. A failed
    // EXPECT doesn't stop the function, so a reply without the tokens makes at() throw below.
    EXPECT_EQ(post("/auth/v1/otp", {{"email", email}, {"create_user", true}}).status, 200);
    const auto answer = post("/auth/v1/verify", {{"email", email}, {"token", codeFor(email)}, {"type", "email"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    const json::Value body = json::parse(answer.body);
    return {body.at("access_token").get<std::string>(), body.at("refresh_token").get<std::string>(),
            body.at("user").at("id").get<std::string>()};
}

std::function<void(backend::BackendOptions&)> BackendFixture::shippedRecordings(std::chrono::milliseconds pace)
{
    // Captures pace by value, because the function runs later, inside start, where it replaces the
    // zero default.
    return [pace](backend::BackendOptions& options) {
        options.replayFolder = std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays";
        options.replayPace = pace;
    };
}

} // namespace tarvik::testing
