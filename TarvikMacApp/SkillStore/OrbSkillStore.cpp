/*
 * Holds the skills in memory in m_skills and mirrors them to the JSON file that m_file has chosen.
 * Construction and a change of account go through load(), which replaces the whole list. save()
 * and remove() change the list first and then call write(), which encodes all of it, so the file
 * follows memory and not the other way round.
 */
#include "TarvikMacApp/SkillStore/OrbSkillStore.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

constexpr std::string_view skillFileBase = "skills";

bool isArray(const tarvik::json::Value& document)
{
    return document.is_array();
}

} // namespace

TarvikOrbSkillStore::TarvikOrbSkillStore(std::filesystem::path url) : m_file(skillFileBase, std::move(url))
{
    load();
}

std::filesystem::path TarvikOrbSkillStore::url(std::optional<std::string_view> account)
{
    return TarvikMacAccountStoreFile::url(skillFileBase, account);
}

bool TarvikOrbSkillStore::has(std::string_view command) const
{
    const auto& list = m_skills.peek();
    return std::ranges::find(list, command, &TarvikSkill::command) != list.end();
}

void TarvikOrbSkillStore::save(const TarvikSkill& skill)
{
    m_skills.mutate([&](std::vector<TarvikSkill>& list) {
        const auto stored = std::ranges::find(list, skill.command, &TarvikSkill::command);
        if (stored != list.end())
            *stored = skill;
        else
            list.push_back(skill);
    });
    write();
}

void TarvikOrbSkillStore::remove(std::string_view command)
{
    std::vector<TarvikSkill> list = m_skills.peek();
    std::erase_if(list, [&](const TarvikSkill& skill) { return skill.command == command; });
    m_skills = std::move(list);
    write();
}

void TarvikOrbSkillStore::use(std::string_view account)
{
    // When m_file reports no switch, the list in memory is kept and nothing is read again.
    if (m_file.use(account))
        load();
}

void TarvikOrbSkillStore::load()
{
    // Starts empty, so a missing file or a failed decode clears the list instead of leaving the
    // previous account's skills in it.
    std::vector<TarvikSkill> loaded;
    if (const std::optional<tarvik::json::Value> document = m_file.read(isArray)) {
        try {
            loaded = tarvik::json::decode<std::vector<TarvikSkill>>(*document);
        } catch (const tarvik::json::DecodeError&) {
            // One bad record makes the whole list unreadable; the file is kept, not lost.
            m_file.keepAsideBeforeWriting();
        }
    }
    m_skills = std::move(loaded);
}

void TarvikOrbSkillStore::write()
{
    // The store reports no failure; what is in memory stays, and the next change writes again.
    m_file.write(tarvik::json::dump(tarvik::json::encode(m_skills.peek())), [](const std::optional<std::string>&) {});
}
