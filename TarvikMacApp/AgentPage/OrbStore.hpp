#pragma once

#include "TarvikPlatform/Folders.hpp"

#include <filesystem>
#include <string>
#include <utility>

// The local agent store: listings, first-install dates and run counts, kept under the account
// name that signs the person's publications and reviews. The store comes with the agent page;
// until then it keeps its account and file and lists nothing.
class TarvikOrbStore {
public:
    TarvikOrbStore(std::string account, std::filesystem::path url)
        : m_account(std::move(account)), m_url(std::move(url))
    {}
    TarvikOrbStore(const TarvikOrbStore&) = delete;
    TarvikOrbStore& operator=(const TarvikOrbStore&) = delete;

    static std::filesystem::path defaultURL() { return tarvik::folders::appFolder() / "store.json"; }

    const std::string& account() const { return m_account; }
    void setAccount(std::string account) { m_account = std::move(account); }
    const std::filesystem::path& currentFile() const { return m_url; }

private:
    std::string m_account;
    std::filesystem::path m_url;
};
