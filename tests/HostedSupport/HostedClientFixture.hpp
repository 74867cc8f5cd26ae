#pragma once

#include "BackendSupport/BackendFixture.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikViews/UrlOpener.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

// Stands in for the desktop's browser opener: records each address and lets a test wait for one.
class RecordingOpener final : public views::UrlOpener {
public:
    bool open(const std::string& url) override;
    bool openReportingFailure(const std::string& url, std::function<void()> onFailure) override;
    // The next address opened after `count` earlier ones, waiting for it for at most a few seconds.
    std::optional<std::string> waitForOpened(std::size_t count);
    bool opens = true;
    // Starts, then finds no browser, as xdg-open does on a desktop without one.
    bool findsNoBrowser = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    std::vector<std::string> m_urls;
};

// The real local backend, the application's backend configuration pointed at it, an in-memory
// keychain and a recording browser opener.
class HostedClientFixture : public BackendFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in through the backend directly and stores the session as the sign-in would.
    SignedIn storeSession(const std::string& email);
    // The browser half of the backend's sign-in page: the callback link it returns to.
    std::string finishBrowserSignIn(const std::string& authorizeURL, const std::string& email);

    // Set before SetUp to start the backend with options of a test's own.
    std::function<void(backend::BackendOptions&)> configureBackend;
    std::shared_ptr<http::Client> session = std::make_shared<http::CurlHttpClient>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();

private:
    // A Google client, so that the browser sign-in runs against the backend's sign-in page.
    std::optional<ScopedEnvironment> m_googleClient;
};

} // namespace tarvik::testing
