/*
 * Gathers the service's address, the stored key and the model for each tool; nothing is cached, so
 * a changed key counts from the next call.
 */
#include "TarvikUI/Toolbox/KieConfig.hpp"

#include "TarvikUI/Builder/ProviderAddress.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"

std::string TarvikKieConfig::baseURL()
{
    // The fallback repeats the host in `defaultHost`, so the two must change together.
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
    // Tests only that a key is present, not that the service accepts it.
    return key && !key->empty();
}

std::string TarvikKieConfig::model(TarvikTool tool)
{
    switch (tool) {
    case TarvikTool::presentation:
    case TarvikTool::docs:
    case TarvikTool::resume:
    case TarvikTool::research:
    case TarvikTool::diagram:
    case TarvikTool::wireframe: return "claude-sonnet-4-6";
    case TarvikTool::music: return std::string(musicModel);
    case TarvikTool::animation: return "grok-imagine/text-to-video";
    case TarvikTool::image:
    case TarvikTool::object3d: return "gpt-image-2-text-to-image";
    }
    // Reached only by a value matching none of the cases.
    return {};
}
