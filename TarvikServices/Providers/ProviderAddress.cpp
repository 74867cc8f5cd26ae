/*
 * Settles where a provider is reached and whether a request may carry a key there. The route check
 * also changes the request, so it has to run before sending.
 */
#include "TarvikServices/Providers/ProviderAddress.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/AgentError.hpp"

#include <cstdlib>

namespace tarvik::builder {

std::string providerRoot(const char* variable, std::string_view publicRoot)
{
    const char* value = std::getenv(variable);
    std::string root = value ? value : "";
    if (!root.starts_with("http://") && !root.starts_with("https://"))
        return std::string(publicRoot);
    while (root.ends_with('/'))
        root.pop_back();
    return root;
}

std::string hostOf(std::string_view address)
{
    const auto url = Url::parse(address);
    return url ? url->host() : std::string();
}

bool confineKeyToSafeRoute(http::Request& request)
{
    const auto url = Url::parse(request.url);
    const std::string scheme = url ? text::lowercased(url->scheme()) : std::string();
    if (scheme == "https")
        return true;
    if (scheme == "http") {
        if (http::namesThisComputer(url->host())) {
            // The name alone does not prove where a connection goes, so each address is checked
            // too, and redirects are off so that the key stays on this route.
            request.allowAddress = [](const std::string& address) { return http::isLoopbackAddress(address); };
            request.maxRedirects = 0;
            return true;
        }
    }
    return false;
}

void keepKeyOnSafeRoute(http::Request& request, std::string_view provider)
{
    if (!confineKeyToSafeRoute(request))
        throw TarvikAgentError::api(TarvikL10n::s("agent.error.insecure", {std::string(provider)}));
}

} // namespace tarvik::builder
