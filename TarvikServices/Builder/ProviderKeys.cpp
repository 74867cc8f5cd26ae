/*
 * Reads and stores the key of one provider in the keychain, under the account the template is
 * instantiated with.
 */
#include "TarvikServices/Builder/ProviderKeys.hpp"

#include "TarvikServices/Keychain/Keychain.hpp"

template <const std::string_view& Account>
std::optional<std::string> TarvikProviderKeyHolder<Account>::apiKey()
{
    return TarvikKeychain::get(Account);
}

template <const std::string_view& Account>
bool TarvikProviderKeyHolder<Account>::setAPIKey(const std::optional<std::string>& key)
{
    return TarvikKeychain::set(key, Account);
}

// The header declares these instantiations extern, so callers link against the ones here; a
// further account needs both lines.
template struct TarvikProviderKeyHolder<tarvik::builder::xaiAccount>;
template struct TarvikProviderKeyHolder<tarvik::builder::kimiAccount>;
template struct TarvikProviderKeyHolder<tarvik::builder::openAIAccount>;
