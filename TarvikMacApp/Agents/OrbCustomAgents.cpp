/*
 * Keeps one account's agents in step in three places: the list in memory, the JSON file and the
 * shared register TarvikOrbCopy::extra(). Loading reads the file into the list and copies each
 * entry to the register; saving changes the list and the register first, then queues a write of
 * the whole list. Both paths accept an id only when isSafeNameComponent does. Switching accounts
 * replaces the list, but the register keeps the ids it already had.
 */
#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SafeName.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileBase = "custom-agents";

} // namespace

TarvikOrbCustomAgentStore::TarvikOrbCustomAgentStore(fs::path url) : m_file(fileBase, std::move(url))
{
    load();
}

fs::path TarvikOrbCustomAgentStore::folder()
{
    return TarvikMacAccountStoreFile::folder();
}

fs::path TarvikOrbCustomAgentStore::url(std::optional<std::string_view> account)
{
    return TarvikMacAccountStoreFile::url(fileBase, account);
}

void TarvikOrbCustomAgentStore::use(std::string_view account)
{
    // When the file does not change, the list in memory stays as it is and nothing is read again.
    if (m_file.use(account))
        load();
}

void TarvikOrbCustomAgentStore::load()
{
    std::vector<TarvikAgentDefinition> loaded;
    // One entry that does not read costs that entry only; the file is then kept aside before it is
    // saved over, so the entry is not lost for good.
    m_file.readEntries([&](const tarvik::json::Value& entry, const tarvik::json::Path& path) {
        auto definition = tarvik::json::decode<TarvikAgentDefinition>(entry, path);
        // The same test as in save, so an id that save would refuse cannot come in through an
        // edited file either.
        if (!tarvik::isSafeNameComponent(definition.id))
            return false;
        loaded.push_back(std::move(definition));
        return true;
    });
    for (const auto& definition : loaded)
        TarvikOrbCopy::extra()[definition.id] = definition;
    // Assigned even when nothing was read, so the agents of the previous account do not stay in
    // the list.
    m_definitions = std::move(loaded);
}
bool TarvikOrbCustomAgentStore::save(const TarvikAgentDefinition& definition)
{
    // The text also serves as a mark: the next accepted save compares the current problem with it
    // and clears only this refusal.
    static constexpr std::string_view unsafeID =
        "This agent cannot be saved: its id may not hold “/”, “\\”, “..” or control characters.";
    // Tested before anything is touched, so a refused definition reaches neither the list, the
    // register nor the file.
    if (!tarvik::isSafeNameComponent(definition.id)) {
        m_file.setSaveProblem(std::string(unsafeID));
        return false;
    }
    // A write that still fails keeps its own sentence until a write works.
    if (m_file.saveProblem() == unsafeID)
        m_file.setSaveProblem(std::nullopt);
    // Replacing in place keeps the order of first saving: with a and b stored, saving a again
    // gives a, b and not b, a.
    m_definitions.mutate([&](std::vector<TarvikAgentDefinition>& list) {
        auto stored = std::ranges::find(list, definition.id, &TarvikAgentDefinition::id);
        if (stored != list.end())
            *stored = definition;
        else
            list.push_back(definition);
    });
    TarvikOrbCopy::extra()[definition.id] = definition;
    write();
    return true;
}

void TarvikOrbCustomAgentStore::write()
{
    m_file.write(tarvik::json::dump(tarvik::json::encode(m_definitions.peek())), "Your agents");
}
