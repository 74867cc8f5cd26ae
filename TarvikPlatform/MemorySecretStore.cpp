/*
 * Each method locks the mutex for its whole body and looks up an owned (service, account) pair
 * built from the views.
 */
#include "TarvikPlatform/MemorySecretStore.hpp"

namespace tarvik {

std::optional<std::string> MemorySecretStore::get(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    auto found = m_items.find({std::string(service), std::string(account)});
    if (found == m_items.end())
        return std::nullopt;
    // The copy is made while the lock is held, so a later store cannot change what the caller
    // received.
    return found->second;
}

bool MemorySecretStore::contains(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    return m_items.contains({std::string(service), std::string(account)});
}

void MemorySecretStore::remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    // Erasing an absent pair does nothing.
    m_items.erase({std::string(service), std::string(account)});
}

void MemorySecretStore::store(std::string_view service, std::string_view account, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    // Replaces an existing value or adds a new entry.
    m_items[{std::string(service), std::string(account)}] = std::string(value);
}

} // namespace tarvik
