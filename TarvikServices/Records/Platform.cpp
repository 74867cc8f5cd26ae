/*
 * Builds each platform's translation keys from its raw name and looks the texts up, so renaming an
 * enum case also changes the keys that the string tables must hold.
 */
#include "TarvikServices/Records/Platform.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik {

std::string titleKey(TarvikPlatform platform)
{
    return "platform." + std::string(rawName(platform)) + ".title";
}

std::string subtitleKey(TarvikPlatform platform)
{
    return "platform." + std::string(rawName(platform)) + ".subtitle";
}

std::string localizedTitle(TarvikPlatform platform)
{
    return TarvikL10n::s(titleKey(platform));
}

std::string localizedSubtitle(TarvikPlatform platform)
{
    return TarvikL10n::s(subtitleKey(platform));
}

std::string_view previewLabel(TarvikPlatform platform)
{
    switch (platform) {
    case TarvikPlatform::android: return "Pixel 9";
    case TarvikPlatform::web: return "Safari";
    case TarvikPlatform::expo: return "Expo Go";
    // Leaves the switch for the return below, which also answers for a value outside the named
    // cases.
    case TarvikPlatform::ios: break;
    }
    return "iPhone 17 Pro";
}

} // namespace tarvik
