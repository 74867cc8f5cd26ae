#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

// The person's own skills, one file per account. Skills come with their own screens; until then
// the store keeps its file name and holds no skill.
class TarvikOrbSkillStore {
public:
    explicit TarvikOrbSkillStore(std::filesystem::path url) : m_url(std::move(url)) {}
    TarvikOrbSkillStore(const TarvikOrbSkillStore&) = delete;
    TarvikOrbSkillStore& operator=(const TarvikOrbSkillStore&) = delete;

    const std::filesystem::path& currentFile() const { return m_url; }
    void use(std::string_view) {}

private:
    std::filesystem::path m_url;
};
