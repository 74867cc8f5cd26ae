/*
 * Looks up a provider's key, treating an unset lookup like a missing key.
 */
#include "TarvikKit/Model/Credentials.hpp"

std::optional<std::string> TarvikCredentials::key(const std::string& provider) const
{
    std::optional<std::string> found = lookup ? lookup(provider) : std::nullopt;
    if (!found || found->empty())
        return std::nullopt;
    return found;
}
