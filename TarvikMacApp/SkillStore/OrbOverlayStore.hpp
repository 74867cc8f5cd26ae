#pragma once

#include "TarvikMacApp/Library/AccountStoreFile.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The skills the person added to agents, per agent, one JSON file per account
// ("agent-skills-<hash>.json", or "agent-skills-guest.json"). Whatever it holds is published into
// the agent catalogue, so the next reply's brief of each agent lists its added skills. Skills are
// matched by command within one agent's list. Lives on the main thread.
class TarvikOrbOverlayStore {
public:
    using Overlays = std::map<std::string, std::vector<TarvikSkill>, std::less<>>;

    explicit TarvikOrbOverlayStore(std::filesystem::path url);
    TarvikOrbOverlayStore(const TarvikOrbOverlayStore&) = delete;
    TarvikOrbOverlayStore& operator=(const TarvikOrbOverlayStore&) = delete;

    static std::filesystem::path url(std::optional<std::string_view> account);

    const Overlays& overlays() const { return m_overlays.get(); }
    const std::filesystem::path& currentFile() const { return m_file.current(); }

    // Replaces the agent's skill with the same command in its place, or appends; publishes and
    // writes.
    void add(const TarvikSkill& skill, std::string_view agent);
    // Removes the agent's skills with that command, and the agent when none is left; publishes and
    // writes. Does nothing for an agent without added skills.
    void remove(std::string_view command, std::string_view agent);
    // Switches to the file of `account` (empty: nobody signed in), reads it and publishes it.
    void use(std::string_view account);

private:
    void load();
    void publish() const;
    void write();

    TarvikMacAccountStoreFile m_file;
    tarvik::views::Tracked<Overlays> m_overlays;
};
