/*
 * Picks the JSON file for an account, reads it and writes it. read() finds out whether the file on
 * disk is usable and leaves the answer in m_mustKeepAside, and write() acts on it, so a read
 * belongs before the first write to a file. use() changes the path and clears the flag but reads
 * nothing, so the caller has to read afterwards.
 */
#include "TarvikMacApp/Skills/OrbSkillFile.hpp"

#include "TarvikPlatform/AccountFile.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"

namespace fs = std::filesystem;

TarvikOrbSkillFile::TarvikOrbSkillFile(fs::path url, std::string_view base) : m_url(std::move(url)), m_base(base)
{}

fs::path TarvikOrbSkillFile::folder()
{
    auto appFolder = tarvik::folders::appFolder();
    std::error_code ignored;
    tarvik::folders::createPrivately(appFolder, ignored);
    return appFolder;
}

fs::path TarvikOrbSkillFile::url(std::string_view base, std::optional<std::string_view> account)
{
    // An empty account and an absent one name the same file.
    if (account && account->empty())
        account.reset();
    return folder() / tarvik::accountFileName(base, account);
}

bool TarvikOrbSkillFile::use(std::string_view account)
{
    const fs::path appFolder = folder();
    if (m_url.parent_path() != appFolder)
        return false;
    fs::path accountFile = url(m_base, account);
    if (accountFile == m_url)
        return false;
    std::error_code ignored;
    const fs::path sharedFile = appFolder / (std::string(m_base) + ".json");
    // All three must hold: someone is signed in, that account has no file yet, and the shared file
    // exists. An account file found here is therefore not replaced by the rename.
    if (!account.empty() && !fs::exists(accountFile, ignored) && fs::exists(sharedFile, ignored))
        fs::rename(sharedFile, accountFile, ignored);
    m_url = std::move(accountFile);
    m_mustKeepAside = false;
    return true;
}

std::optional<tarvik::json::Value> TarvikOrbSkillFile::read(bool (*accept)(const tarvik::json::Value&))
{
    m_mustKeepAside = false;
    try {
        const std::optional<std::string> contents = tarvik::readFileIfPresent(m_url);
        if (!contents)
            return std::nullopt;
        tarvik::json::Value document = tarvik::json::parse(*contents);
        if (accept(document))
            return document;
    } catch (const std::exception&) {
        // Unreadable or not JSON: read as nothing, and kept aside below.
    }
    m_mustKeepAside = true;
    return std::nullopt;
}

void TarvikOrbSkillFile::write(const tarvik::json::Value& document)
{
    try {
        if (m_mustKeepAside) {
            // If keepAside() throws, the flag stays set and the write below is skipped, so the
            // unreadable file is not overwritten and the next write tries again.
            tarvik::keepAside(m_url);
            m_mustKeepAside = false;
        }
        tarvik::writeAtomically(m_url, tarvik::json::dump(document));
    } catch (const std::exception&) {
        // The stores report no failure; what is in memory stays, and the next change writes again.
    }
}
