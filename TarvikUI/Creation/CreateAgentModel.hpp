#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikKit/Team/Handle.hpp"
#include "TarvikKit/Team/PromptBuilder.hpp"
#include "TarvikKit/Team/RoleReading.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/Observation.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>

// What a person types while writing a team agent of their own, and the agent drafted from it.
// Everything but `draft` is worked out from the typed fields on every read. Lives on the main
// thread; each stored field notifies the views that read it.
class TarvikCreateAgentModel final {
public:
    // Takes the built-in agents' handles as the taken ones.
    TarvikCreateAgentModel();
    TarvikCreateAgentModel(const TarvikCreateAgentModel&) = delete;
    TarvikCreateAgentModel& operator=(const TarvikCreateAgentModel&) = delete;

    const tarvik::Uuid id = tarvik::Uuid::random();
    tarvik::views::Tracked<std::string> name;
    // Empty: the handle suggested from the name is used.
    tarvik::views::Tracked<std::string> handle;
    tarvik::views::Tracked<std::string> roleTitle;
    tarvik::views::Tracked<std::string> written;
    tarvik::views::Tracked<std::set<std::string>> taken;
    // Kept for the owner; nothing here asks it anything.
    tarvik::views::Tracked<std::shared_ptr<TarvikHandleDirectory>> directory;

    // The drafted agent; changed only by `build` and `edit`.
    const std::optional<TarvikPromptBuilder::Draft>& draft() const { return m_draft.get(); }

    TarvikRoleReading reading() const;
    TarvikAgentRole role() const;
    std::string effectiveHandle() const;
    // None while nothing is typed in either field.
    std::optional<TarvikHandle::Problem> handleProblem() const;
    // A name, more than twelve characters of responsibility, and a handle nobody else may answer to:
    // a made agent must never carry a built-in agent's handle or a reserved one.
    bool canContinue() const;
    TarvikAgentLook look() const;

    // Drafts a new agent from the typed fields when `canContinue` holds; nothing otherwise.
    void build();
    void edit();

private:
    tarvik::views::Tracked<std::optional<TarvikPromptBuilder::Draft>> m_draft;
};
