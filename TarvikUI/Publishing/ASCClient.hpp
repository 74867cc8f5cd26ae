#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikUI/Publishing/ASCCredentials.hpp"
#include "TarvikUI/Publishing/ASCRecords.hpp"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::http {
class Client;
}

// The one way to App Store Connect: every request signs a fresh token with the person's key and
// goes over https, or to this computer when TARVIK_ASC_API names a stand-in there. No token or
// answer is kept between calls (the credentials keep only their key, read once). Every operation
// blocks (call it on a worker) and throws TarvikASCError.
class TarvikASCClient {
public:
    using QueryItems = std::vector<std::pair<std::string, std::string>>;

    TarvikASCCredentials credentials;
    std::shared_ptr<tarvik::http::Client> session;

    TarvikASCClient(TarvikASCCredentials credentials, std::shared_ptr<tarvik::http::Client> session);
    // With the stored key and the shared connection; noCredentials when no usable key is stored.
    static TarvikASCClient fromStored();

    // App Store Connect's documented address, or TARVIK_ASC_API when set.
    static std::string baseAddress();

    // One request: `path` begins with "/v1/"; query items go in their order. The answer object, an
    // empty one for 204 or a body that is no object.
    tarvik::json::Value request(std::string_view method, const std::string& path, const QueryItems& query,
                                const std::optional<tarvik::json::Value>& body, std::stop_token stop = {}) const;

    std::vector<TarvikASCApp> apps(std::stop_token stop = {}) const;
    std::vector<TarvikASCVersion> versions(const std::string& appID, std::stop_token stop = {}) const;
    std::vector<TarvikASCBuild> builds(const std::string& appID, std::stop_token stop = {}) const;
    std::vector<TarvikASCReview> reviews(const std::string& appID, int limit, std::stop_token stop = {}) const;
    std::optional<TarvikASCListing> listing(const std::string& versionID, std::stop_token stop = {}) const;
    std::int64_t screenshotCount(const std::string& versionID, std::stop_token stop = {}) const;
    std::optional<TarvikASCAppInfo> appInfo(const std::string& appID, std::stop_token stop = {}) const;
    std::vector<TarvikASCBetaGroup> betaGroups(const std::string& appID, std::stop_token stop = {}) const;
    void inviteTester(const std::string& email, const std::optional<std::string>& firstName, const std::string& groupID,
                      std::stop_token stop = {}) const;
    // Completes the app's open submission for the platform when there is one, so a retry after a
    // failure part way never leaves a second draft behind.
    void submitForReview(const std::string& appID, const std::string& versionID, const std::string& platform,
                         std::stop_token stop = {}) const;
    void reply(const std::string& to, const std::string& body, std::stop_token stop = {}) const;
};
