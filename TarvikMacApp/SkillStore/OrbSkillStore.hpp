#pragma once

#include "TarvikMacApp/Library/AccountStoreFile.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The skills the person made for themselves, one JSON file per account ("skills-<hash>.json", or
// "skills-guest.json" while nobody is signed in). Skills are matched by command, never by id.
// Every change is written at once; a file that could not be read is kept aside before the first
// write over it. Lives on the main thread.
class TarvikOrbSkillStore {
public:
    explicit TarvikOrbSkillStore(std::filesystem::path url);
    TarvikOrbSkillStore(const TarvikOrbSkillStore&) = delete;
    TarvikOrbSkillStore& operator=(const TarvikOrbSkillStore&) = delete;

    // The application's folder, created when missing.
    static std::filesystem::path folder() { return TarvikMacAccountStoreFile::folder(); }
    static std::filesystem::path url(std::optional<std::string_view> account);

    const std::vector<TarvikSkill>& skills() const { return m_skills.get(); }
    const std::filesystem::path& currentFile() const { return m_file.current(); }

    bool has(std::string_view command) const;
    // Replaces the first skill with the same command in its place, or appends; then writes.
    void save(const TarvikSkill& skill);
    // Removes every skill with that command; writes even when none had it.
    void remove(std::string_view command);
    // Switches to the file of `account` (empty: nobody signed in) and reads it.
    void use(std::string_view account);

private:
    void load();
    void write();

    TarvikMacAccountStoreFile m_file;
    tarvik::views::Tracked<std::vector<TarvikSkill>> m_skills;
};
