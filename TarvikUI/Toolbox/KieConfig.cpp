#include "TarvikUI/Toolbox/KieConfig.hpp"

#include "TarvikUI/Builder/ProviderAddress.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"

std::string TarvikKieConfig::baseURL()
{
    return tarvik::builder::providerRoot("TARVIK_KIE_API", "https://api.kie.ai");
}

std::optional<std::string> TarvikKieConfig::apiKey()
{
    return TarvikKeychain::get(keychainAccount);
}

bool TarvikKieConfig::setAPIKey(const std::optional<std::string>& key)
{
    return TarvikKeychain::set(key, keychainAccount);
}

bool TarvikKieConfig::isConfigured()
{
    const auto key = apiKey();
    return key && !key->empty();
}
