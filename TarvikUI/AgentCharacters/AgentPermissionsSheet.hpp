#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikUI/AgentCharacters/AgentLook.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <vector>

// The sheet in which the person sets what one agent may do: three levels for every capability an
// agent can hold, the capabilities none may hold, and what its brief asked for. It edits its own
// copy of the grant; only Done hands that copy back.
struct TarvikAgentPermissionsSheet {
    TarvikAgentConfig config = {};
    // Without one the header shows no character.
    std::optional<TarvikAgentLook> look = std::nullopt;
    // None: the standard grant of the agent's role.
    std::optional<TarvikAgentGrant> grant = std::nullopt;
    std::function<void(const TarvikAgentGrant&)> onDone = [](const TarvikAgentGrant&) {};
    std::function<void()> onCancel = [] {};

    // Every capability an agent may hold, in declaration order.
    static std::vector<TarvikCapability> grantable();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
