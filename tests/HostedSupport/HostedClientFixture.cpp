/*
 * Sets up a client test against a running backend and plays the browser's part in a sign-in. SetUp
 * starts the backend before it points the clients there, then swaps in the memory keychain and the
 * recording opener; TearDown takes the opener away and stops the server last. A test can wait for
 * the address the application opens, pass it to finishBrowserSignIn and get the callback link
 * back.
 */
#include "HostedSupport/HostedClientFixture.hpp"

#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <chrono>
#include <thread>

namespace tarvik::testing {
namespace {

std::string hostedQueryItem(const std::string& url, const std::string& name)
{
    const auto query = url.find('?');
    std::size_t start = query == std::string::npos ? url.size() : query + 1;
    while (start < url.size()) {
        // The last item has no '&' after it, so npos is cut down to the length; start then moves
        // past the end and the loop stops.
        const std::size_t end = std::min(url.find('&', start), url.size());
        const std::string item = url.substr(start, end - start);
        if (item.starts_with(name + "="))
            return percentDecoded(item.substr(name.size() + 1)).value_or("");
        start = end + 1;
    }
    return {};
}

std::string hostedFormBody(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string body;
    for (const auto& [name, value] : items)
        body += (body.empty() ? "" : "&") + name + "=" + http::escapePathSegment(value);
    return body;
}

} // namespace

bool RecordingOpener::open(const std::string& url)
{
    // The address is recorded even when opens is false, so a test can also see a refused attempt.
    std::lock_guard lock(m_mutex);
    m_urls.push_back(url);
    m_opened.notify_all();
    return opens;
}

bool RecordingOpener::openReportingFailure(const std::string& url, std::function<void()> onFailure)
{
    const bool started = open(url);
    // The failure is reported from a thread of its own, so onFailure may run before or after this
    // call returns and must not rely on the caller's stack.
    if (started && findsNoBrowser)
        std::thread(std::move(onFailure)).detach();
    return started;
}

std::optional<std::string> RecordingOpener::waitForOpened(std::size_t count)
{
    std::unique_lock lock(m_mutex);
    // The count serves as an index: 0 asks for the first address. One that is already recorded is
    // returned without waiting.
    if (!m_opened.wait_for(lock, std::chrono::seconds(10), [&] { return m_urls.size() > count; }))
        return std::nullopt;
    return m_urls[count];
}

void HostedClientFixture::SetUp()
{
    start(configureBackend);
    pointClientsHere();
    m_googleClient.emplace("TARVIK_GOOGLE_CLIENT_ID", "tarvik-tests.apps.example.org");
    TarvikKeychain::useStore(std::make_shared<MemorySecretStore>());
    views::UrlOpener::setShared(opener);
}

void HostedClientFixture::TearDown()
{
    views::UrlOpener::setShared(nullptr);
    m_googleClient.reset();
    BackendFixture::TearDown();
}

SignedIn HostedClientFixture::storeSession(const std::string& email)
{
    const SignedIn signedIn = signIn(email);
    TarvikKeychain::set(signedIn.access, "supabase.access");
    TarvikKeychain::set(signedIn.refresh, "supabase.refresh");
    return signedIn;
}

std::string HostedClientFixture::finishBrowserSignIn(const std::string& authorizeURL, const std::string& email)
{
    // Both steps must send these two values along with their own items.
    const std::vector<std::pair<std::string, std::string>> carried{
        {"redirect_to", hostedQueryItem(authorizeURL, "redirect_to")},
        {"state", hostedQueryItem(authorizeURL, "state")}};
    const auto form = [&](std::vector<std::pair<std::string, std::string>> items) {
        items.insert(items.end(), carried.begin(), carried.end());
        return client.send({.method = "POST",
                            .url = server->url() + "/auth/v1/authorize",
                            .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                            .body = hostedFormBody(items)});
    };
    // The email step has to come first: it makes the server print the code that codeFor reads for
    // the next step.
    EXPECT_EQ(form({{"step", "email"}, {"email", email}}).status, 200);
    const auto answer = form({{"step", "code"}, {"email", email}, {"code", codeFor(email)}});
    EXPECT_EQ(answer.status, 303);
    return answer.header("location").value_or("");
}

} // namespace tarvik::testing
