#include "TarvikServices/Toolbox/KieConfig.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Providers/ProviderAddress.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <array>
#include <cstdlib>

namespace {

// Any of these in the environment gives the local backend a provider of its own, so that it does
// not answer from its recordings.
constexpr std::array<const char*, 6> providerKeyVariables{"ANTHROPIC_API_KEY", "OPENAI_API_KEY",
                                                          "GEMINI_API_KEY",    "XAI_API_KEY",
                                                          "MOONSHOT_API_KEY",  "OPENAI_COMPATIBLE_URL"};

// Whether the backend is one on this computer answering from its recordings, as the local backend
// started without provider keys does: it then stands in for the generation service too.
bool backendStandsIn()
{
    for (const char* variable : providerKeyVariables) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return false;
    }
    return tarvik::http::namesThisComputer(tarvik::builder::hostOf(TarvikSupabaseConfig::projectURL()));
}

} // namespace

std::string TarvikKieConfig::baseURL()
{
    const std::string root = backendStandsIn() ? TarvikSupabaseConfig::projectURL() + "/kie"
                                               : "https://" + std::string(defaultHost);
    return tarvik::builder::providerRoot("TARVIK_KIE_API", root);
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
    return {};
}
