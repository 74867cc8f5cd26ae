/*
 * Keeps the skills added to each agent in one tracked map, backed by the JSON file of the current
 * account. A change updates the map first, then publish() rebuilds the agent catalogue's overlays
 * and write() rebuilds the file, both from the whole map. Loading replaces the map and publishes
 * it even when nothing could be read, so skills of the previous account do not linger in the
 * catalogue after a switch.
 */
#include "TarvikMacApp/SkillStore/OrbOverlayStore.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

constexpr std::string_view overlayFileBase = "agent-skills";

// load() walks the document as agent and skills pairs, so any other kind of top-level value is
// turned down.
bool isObject(const tarvik::json::Value& document)
{
    return document.is_object();
}

// What a brief says a skill's instructions came from, when they did not ship with the application.
std::optional<std::string> outsideSource(const TarvikSkill& skill)
{
    if (skill.source.isBuiltIn())
        return std::nullopt;
    if (skill.source.isImported())
        return "the skill \u201C" + skill.name + "\u201D imported from " + skill.source.importedURL();
    return "the skill \u201C" + skill.name + "\u201D written in this app";
}

} // namespace

TarvikOrbOverlayStore::TarvikOrbOverlayStore(std::filesystem::path url) : m_file(overlayFileBase, std::move(url))
{
    load();
}

std::filesystem::path TarvikOrbOverlayStore::url(std::optional<std::string_view> account)
{
    return TarvikMacAccountStoreFile::url(overlayFileBase, account);
}

void TarvikOrbOverlayStore::add(const TarvikSkill& skill, std::string_view agent)
{
    m_overlays.mutate([&](Overlays& overlays) {
        // Indexing creates an empty list for an agent that has no added skills yet.
        std::vector<TarvikSkill>& list = overlays[std::string(agent)];
        const auto stored = std::ranges::find(list, skill.command, &TarvikSkill::command);
        if (stored != list.end())
            *stored = skill;
        else
            list.push_back(skill);
    });
    publish();
    write();
}

void TarvikOrbOverlayStore::remove(std::string_view command, std::string_view agent)
{
    const auto entry = m_overlays.peek().find(agent);
    if (entry == m_overlays.peek().end())
        return;
    Overlays overlays = m_overlays.peek();
    std::vector<TarvikSkill>& list = overlays.find(agent)->second;
    std::erase_if(list, [&](const TarvikSkill& skill) { return skill.command == command; });
    // An agent whose last skill goes is erased too, so no empty list is published or written.
    if (list.empty())
        overlays.erase(overlays.find(agent));
    m_overlays = std::move(overlays);
    publish();
    write();
}

void TarvikOrbOverlayStore::use(std::string_view account)
{
    // When the file object answers false, the map and the catalogue stay as they are.
    if (m_file.use(account))
        load();
}

void TarvikOrbOverlayStore::load()
{
    Overlays loaded;
    if (const std::optional<tarvik::json::Value> document = m_file.read(isObject)) {
        try {
            for (const auto& [agent, skills] : document->items())
                loaded[agent] = tarvik::json::decode<std::vector<TarvikSkill>>(
                    skills, tarvik::json::Path{}.child(std::string_view(agent)));
        } catch (const tarvik::json::DecodeError&) {
            // One undecodable list discards the agents decoded before it as well, so the map never
            // holds half a file. The unread file is marked to be kept aside before a later change
            // writes over it.
            loaded.clear();
            m_file.keepAsideBeforeWriting();
        }
    }
    m_overlays = std::move(loaded);
    publish();
}

void TarvikOrbOverlayStore::publish() const
{
    std::map<std::string, std::vector<TarvikOrbCopy::SkillOverlay>, std::less<>> published;
    for (const auto& [agent, skills] : m_overlays.peek()) {
        std::vector<TarvikOrbCopy::SkillOverlay>& pairs = published[agent];
        for (const TarvikSkill& skill : skills)
            pairs.push_back({skill.name, skill.instructions, outsideSource(skill)});
    }
    // The whole table is replaced, which is how a removed agent or skill leaves the catalogue.
    TarvikOrbCopy::overlays() = std::move(published);
}

void TarvikOrbOverlayStore::write()
{
    // Starting from an object makes an empty map write "{}", which isObject() accepts at the next
    // load.
    tarvik::json::Value document = tarvik::json::Value::object();
    for (const auto& [agent, skills] : m_overlays.peek())
        document[agent] = tarvik::json::encode(skills);
    // The store reports no failure; what is in memory stays, and the next change writes again.
    m_file.write(tarvik::json::dump(document), [](const std::optional<std::string>&) {});
}
