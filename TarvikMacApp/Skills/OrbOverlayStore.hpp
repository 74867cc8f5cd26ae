#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

// The skills the person added to agents, one file per account. Skills come with their own
// screens; until then the store keeps its file name and adds no skill.
class TarvikOrbOverlayStore {
public:
    explicit TarvikOrbOverlayStore(std::filesystem::path url) : m_url(std::move(url)) {}
    TarvikOrbOverlayStore(const TarvikOrbOverlayStore&) = delete;
    TarvikOrbOverlayStore& operator=(const TarvikOrbOverlayStore&) = delete;

    const std::filesystem::path& currentFile() const { return m_url; }
    void use(std::string_view) {}

private:
    std::filesystem::path m_url;
};
