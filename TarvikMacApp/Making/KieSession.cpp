/*
 * Makes the generation-service client and decides which addresses its result fetcher may read. The
 * policy is worked out from the service address when the client is made: a default policy, unless
 * that address names this computer.
 */
#include "TarvikMacApp/Making/KieSession.hpp"

#include "TarvikMacApp/Publishing/PageFetcher.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

namespace {

bool kieNamesThisComputer(std::string_view address)
{
    const auto url = tarvik::Url::parse(address);
    return url && tarvik::http::namesThisComputer(url->host());
}

} // namespace

TarvikWeb::AddressPolicy tarvikKieResultPolicy(const std::string& serviceURL)
{
    TarvikWeb::AddressPolicy policy;
    if (!kieNamesThisComputer(serviceURL))
        return policy;
    // Public addresses stay allowed beside local ones. An address is judged as text here and as an
    // IP below, so both checks must admit this computer.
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
