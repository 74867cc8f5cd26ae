/*
 * Merges the sample skills with those the person added, which live in user defaults as a single
 * JSON string, and writes the added ones back. Both directions filter on `source.isBuiltIn()`, so
 * a built-in skill is neither stored nor accepted from the store. Nothing is cached: each load
 * decodes the string again.
 */
#include "TarvikUI/Skills/SkillCatalog.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <algorithm>

namespace TarvikSkillCatalog {

namespace {

constexpr std::string_view catalogKey = "tarvik.skills.user";

std::optional<std::vector<TarvikSkill>> stored(const tarvik::UserDefaults& defaults)
{
    const std::optional<std::string> data = defaults.string(catalogKey);
    if (!data)
        return std::nullopt;
    // A decoding failure gives the same nothing as an absent key, so load() has one fallback to
    // handle.
    try {
        return tarvik::json::decode<std::vector<TarvikSkill>>(tarvik::json::parse(*data));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<TarvikSkill> load(const tarvik::UserDefaults& defaults)
{
    std::vector<TarvikSkill> skills = TarvikSkill::sample();
    const std::optional<std::vector<TarvikSkill>> own = stored(defaults);
    if (!own)
        return skills;
    for (const TarvikSkill& skill : *own) {
        if (skill.source.isBuiltIn())
            continue;
        // Only a sample gives way here, so two own skills with one command but different ids both
        // stay. The erase runs before the id check, which lets an own skill take the place of a
        // sample whose id it shares.
        const auto replaced = std::ranges::find_if(skills, [&](const TarvikSkill& candidate) {
            return candidate.command == skill.command && candidate.source.isBuiltIn();
        });
        if (replaced != skills.end())
            skills.erase(replaced);
        if (std::ranges::find(skills, skill.id, &TarvikSkill::id) == skills.end())
            skills.push_back(skill);
    }
    return skills;
}

void save(const std::vector<TarvikSkill>& skills, tarvik::UserDefaults& defaults)
{
    std::vector<TarvikSkill> own;
    std::ranges::copy_if(skills, std::back_inserter(own),
                         [](const TarvikSkill& skill) { return !skill.source.isBuiltIn(); });
    defaults.setString(catalogKey, tarvik::json::dump(tarvik::json::encode(own)));
}

} // namespace TarvikSkillCatalog
