/*
 * Loads an installation's two keys, each from its own file in one folder, and makes and stores a
 * key whose file is absent or empty, so that later starts read the same values again.
 */
#include "TarvikBackend/InstallationKeys.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikPlatform/AtomicFile.hpp"

#include <functional>

namespace tarvik::backend {
namespace {

constexpr auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

std::string loadOrMake(const std::filesystem::path& file, const std::function<std::string()>& make)
{
    if (auto stored = readFileIfPresent(file); stored && !stored->empty())
        return *stored;
    std::string value = make();
    // Stored before it is returned, so that the value in use is the one the next start reads.
    writeAtomically(file, value, {.permissions = ownerOnly});
    return value;
}

} // namespace

InstallationKeys InstallationKeys::loadOrCreate(const std::filesystem::path& folder)
{
    InstallationKeys keys;
    keys.signingSecret = loadOrMake(folder / "signing-secret", [] { return randomToken(32); });
    // The shape of the hosted service's publishable keys: its prefix and 31 more characters.
    keys.publishableKey = loadOrMake(folder / "publishable-key", [] {
        return "sb_publishable_" + randomText(31, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
    });
    return keys;
}

} // namespace tarvik::backend
