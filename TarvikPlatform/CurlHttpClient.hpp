#pragma once

#include "TarvikPlatform/Http.hpp"

namespace tarvik::http {

// The HTTP client over libcurl. Keeps nothing between requests (no cookies, cache, credentials
// or pooled connections), always verifies TLS peers, uses no proxy (the address hook must see
// the real peer) and speaks only http and https. Safe to use from several threads at once.
class CurlHttpClient final : public Client {
public:
    CurlHttpClient();
    Response stream(const Request& request, const BodyHandler& handler, std::stop_token stop = {}) override;
};

} // namespace tarvik::http
