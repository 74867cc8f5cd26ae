#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one place that describes an agent by its id, whatever kind of agent the id names: the eight
// team agents built into the application, the catalogue agents and the reviewer, the agents
// registered at run time (the person's own and those received by link), and any other id.
//
// `extra` and `overlays` belong to the main thread, as does every lookup that reads them; the
// fixed tables, `mission`, `domain` and `needsAProject` may be read from any thread.
struct TarvikOrbCopy {
    struct SkillOverlay {
        std::string name;
        std::string instructions;
        // Where instructions the person wrote or imported came from: a brief shows them fenced as
        // data from there, since text from outside must not take over the agent. None for a
        // skill that ships with the application.
        std::optional<std::string> outsideSource = std::nullopt;
        friend bool operator==(const SkillOverlay&, const SkillOverlay&) = default;
    };

    // Definitions registered at run time, by id. Writers add or replace; nothing removes an id.
    static std::map<std::string, TarvikAgentDefinition, std::less<>>& extra();
    // The skills the person added to each agent; replaced whole when the skills are published.
    static std::map<std::string, std::vector<SkillOverlay>, std::less<>>& overlays();

    static std::string name(std::string_view id);
    // The display name in lower case, spaces as "-", dots dropped; "@" before it is the agent's tag.
    static std::string mentionWord(std::string_view id);
    static std::string summary(std::string_view id);
    static std::string role(std::string_view id);
    static std::vector<std::string> skills(std::string_view id);
    static std::map<std::string, std::string> skillNotes(std::string_view id);
    static std::string mission(std::string_view id);
    // The summary, then a blank line and the mission when there is one.
    static std::string detail(std::string_view id);
    static std::vector<std::string> starters(std::string_view id);
    static TarvikDomain domain(std::string_view id);
    static std::optional<TarvikAgentDefinition> definition(std::string_view id);
    // Whether the id names one of the eight team agents or a catalogue agent, the agents made by
    // ViruviRedaro itself.
    static bool builtIn(std::string_view id);
    // Whether the agent is offered a project folder to work in.
    static bool needsAProject(std::string_view id);
    // The built-in agents offered for hiring: the seven team specialists, then the catalogue
    // without the reviewer.
    static const std::vector<std::string>& everyone();
    // Names that more than one of "orb" and `everyone` carry, in ascending order.
    static std::vector<std::string> duplicateNames();

    // The display name of an id that no source knows: its "-"-separated words, each capitalised.
    static std::string nameDerived(std::string_view id);

    // The suggestions read from an "AgentStarters.json" file ({"starters": {id: [text]}}); empty
    // when the file is missing, unreadable or malformed.
    static std::map<std::string, std::vector<std::string>, std::less<>> readStarters(
        const std::optional<std::filesystem::path>& file);
};
