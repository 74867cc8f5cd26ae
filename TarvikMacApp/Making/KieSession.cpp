#include "TarvikMacApp/Making/KieSession.hpp"

#include "TarvikMacApp/Publishing/PageFetcher.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikUI/Toolbox/KieConfig.hpp"

namespace {

bool kieNamesThisComputer(std::string_view address)
{
    const auto url = tarvik::Url::parse(address);
    if (!url)
        return false;
    std::string_view host = url->host();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return tarvik::text::lowercased(host) == "localhost" || tarvik::http::isLoopbackAddress(host);
}

} // namespace

TarvikWeb::AddressPolicy tarvikKieResultPolicy(const std::string& serviceURL)
{
    TarvikWeb::AddressPolicy policy;
    if (!kieNamesThisComputer(serviceURL))
        return policy;
    policy.allowsAddressText = [](std::string_view address) {
        return TarvikWeb::isPublic(address) || kieNamesThisComputer(address);
    };
    policy.allowsConnection = [](std::string_view ip) {
        return TarvikWeb::isPublicIP(ip) || tarvik::http::isLoopbackAddress(ip);
    };
    return policy;
}

TarvikKieClient tarvikKieClient()
{
    return TarvikKieClient(std::make_shared<tarvik::http::CurlHttpClient>(),
                           tarvikPageFetcher(tarvikKieResultPolicy(TarvikKieConfig::baseURL())));
}
