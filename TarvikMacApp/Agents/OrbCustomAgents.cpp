#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/SafeName.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view fileBase = "custom-agents";
constexpr std::string_view sharedFileName = "custom-agents.json";

} // namespace

TarvikOrbCustomAgentStore::TarvikOrbCustomAgentStore(fs::path url) : m_url(std::move(url))
{
    load();
}

fs::path TarvikOrbCustomAgentStore::folder()
{
    auto appFolder = tarvik::folders::appFolder();
    std::error_code ignored;
    tarvik::folders::createPrivately(appFolder, ignored);
    return appFolder;
}

fs::path TarvikOrbCustomAgentStore::url(std::optional<std::string_view> account)
{
    if (account && account->empty())
        account.reset();
    return folder() / tarvik::accountFileName(fileBase, account);
}

void TarvikOrbCustomAgentStore::use(std::string_view account)
{
    const auto appFolder = folder();
    if (m_url.peek().parent_path() != appFolder)
        return;
    auto accountFile = url(account);
    if (accountFile == m_url.peek())
        return;
    std::error_code ignored;
    const auto sharedFile = appFolder / sharedFileName;
    if (!account.empty() && !fs::exists(accountFile, ignored) && fs::exists(sharedFile, ignored))
        fs::rename(sharedFile, accountFile, ignored);
    m_url = accountFile;
    load();
}

void TarvikOrbCustomAgentStore::load()
{
    std::vector<TarvikAgentDefinition> loaded;
    m_mustKeepAside = false;
    try {
        if (auto contents = tarvik::readFileIfPresent(m_url.peek())) {
            auto document = tarvik::json::parse(*contents);
            if (!document.is_array()) {
                m_mustKeepAside = true;
            } else {
                // One entry that does not read costs that entry only; the file is then kept aside
                // before it is saved over, so the entry is not lost for good.
                for (std::size_t index = 0; index < document.size(); ++index) {
                    try {
                        auto definition = tarvik::json::decode<TarvikAgentDefinition>(
                            document[index], tarvik::json::Path{}.child(index));
                        if (tarvik::isSafeNameComponent(definition.id))
                            loaded.push_back(std::move(definition));
                        else
                            m_mustKeepAside = true;
                    } catch (const tarvik::json::DecodeError&) {
                        m_mustKeepAside = true;
                    }
                }
            }
        }
    } catch (const std::exception&) {
        // Unreadable or not JSON at all: start empty, and keep the file before saving over it.
        m_mustKeepAside = true;
    }
    for (const auto& definition : loaded)
        TarvikOrbCopy::extra()[definition.id] = definition;
    m_definitions = std::move(loaded);
}

bool TarvikOrbCustomAgentStore::save(const TarvikAgentDefinition& definition)
{
    if (!tarvik::isSafeNameComponent(definition.id)) {
        m_saveProblem = "This agent cannot be saved: its id may not hold “/”, “\\”, “..” or control characters.";
        return false;
    }
    m_definitions.mutate([&](std::vector<TarvikAgentDefinition>& list) {
        auto stored = std::ranges::find(list, definition.id, &TarvikAgentDefinition::id);
        if (stored != list.end())
            *stored = definition;
        else
            list.push_back(definition);
    });
    TarvikOrbCopy::extra()[definition.id] = definition;
    return write();
}

bool TarvikOrbCustomAgentStore::write()
{
    const auto& file = m_url.peek();
    try {
        if (m_mustKeepAside) {
            if (auto copy = tarvik::keepAside(file))
                m_keptAside = *copy;
            m_mustKeepAside = false;
        }
        tarvik::writeAtomically(file, tarvik::json::dump(tarvik::json::encode(m_definitions.peek())));
    } catch (const tarvik::FileError& error) {
        m_saveProblem = "Your agents could not be saved to " + file.string() + ": " + error.what();
        return false;
    }
    m_saveProblem = std::nullopt;
    return true;
}
