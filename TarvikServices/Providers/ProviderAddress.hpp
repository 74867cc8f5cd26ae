#pragma once

#include <string>
#include <string_view>

namespace tarvik::http {
struct Request;
}

namespace tarvik::builder {

// A provider's API root without a trailing slash: the environment variable when it names an http
// or https address (tests point providers at loopback), else the provider's public root.
std::string providerRoot(const char* variable, std::string_view publicRoot);

// The host name of an address; empty when it has none.
std::string hostOf(std::string_view address);

// A request that carries the person's key goes only over https, or over plain http to this
// computer itself (then every connection it makes must reach loopback). Anything else is refused
// with the builder's error naming the provider, before a byte is sent.
void keepKeyOnSafeRoute(http::Request& request, std::string_view provider);
// The same judgement for callers with errors of their own: false for a route the key may not take.
bool confineKeyToSafeRoute(http::Request& request);

} // namespace tarvik::builder
