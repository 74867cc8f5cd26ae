#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikMacApp/Library/AccountStoreFile.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The person's own agents, one JSON file per account ("custom-agents-<hash>.json", or
// "custom-agents-guest.json" while nobody is signed in). Every definition it holds is registered
// with the agent descriptions, so the person's agents are described like every other agent.
//
// Nothing the person had is replaced silently: a file that could not be read, or from which an
// entry had to be dropped, is kept aside before the first save over it. Lives on the main thread.
class TarvikOrbCustomAgentStore {
public:
    explicit TarvikOrbCustomAgentStore(std::filesystem::path url);

    // The application's folder, created when missing.
    static std::filesystem::path folder();
    // The store file of an account; the guest file when the account is absent or empty.
    static std::filesystem::path url(std::optional<std::string_view> account);

    // The person's own agents, in the order they were first saved.
    const std::vector<TarvikAgentDefinition>& definitions() const { return m_definitions.get(); }
    const std::filesystem::path& currentFile() const { return m_file.current(); }

    // Switches to the file of `account` (empty: nobody signed in) and loads it. The shared
    // "custom-agents.json" of older versions is taken over by the first signed-in account without
    // a file of its own. Does nothing when the store runs on a scratch folder.
    void use(std::string_view account);

    // Adds the definition, or replaces the one with the same id in place, registers it and queues
    // the file's write. Returns false, with `saveProblem` set, when the id cannot be stored. A write
    // that fails sets `saveProblem` when it is found; the list in memory still holds the definition
    // and the next save tries again.
    bool save(const TarvikAgentDefinition& definition);

    // A sentence for the person about the last failed save; none after a save that worked.
    const std::optional<std::string>& saveProblem() const { return m_file.saveProblem(); }
    // Where an unreadable or partly read file was kept aside, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return m_file.keptAside(); }

private:
    void load();
    void write();

    TarvikMacAccountStoreFile m_file;
    tarvik::views::Tracked<std::vector<TarvikAgentDefinition>> m_definitions;
};
