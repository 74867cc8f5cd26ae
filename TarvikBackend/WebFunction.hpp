#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvikWeb;

namespace tarvik::http {
class Client;
}

namespace tarvik::backend {

// /functions/v1/web: {"verb": "fetch", "url"} reads a page through the page fetcher (with its
// checks of every address connected to); {"verb": "search", "query"} asks the configured search
// service, which answers GET <address>?q=<query> with [{"url", "title", "age"}].
class WebFunction {
public:
    // `loopbackOrigins` may be read besides public addresses; `allowLoopbackFetch` opens all of loopback.
    WebFunction(std::optional<std::string> searchURL, bool allowLoopbackFetch,
                std::vector<std::string> loopbackOrigins = {});
    ~WebFunction();

    // Blocks on the network.
    ServerResponse handle(const ServerRequest& request) const;

private:
    ServerResponse search(const std::string& query) const;
    ServerResponse fetch(const std::string& address) const;

    std::optional<std::string> m_searchURL;
    std::shared_ptr<http::Client> m_client;
    std::unique_ptr<TarvikWeb> m_web;
};

} // namespace tarvik::backend
