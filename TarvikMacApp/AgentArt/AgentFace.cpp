/*
 * Picks the view for a face by falling back in steps: a matching team key gives the team's faces,
 * then come the agent's own portrait, a borrowed one and a derived orb face. An id that fails the
 * name check gets initials instead.
 */
#include "TarvikMacApp/AgentArt/AgentFace.hpp"

#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/AgentArt/OrbInitials.hpp"
#include "TarvikMacApp/AgentArt/TeamFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"

using namespace tarvik::views;

View TarvikAgentFace::face(std::string_view id, double size, const tarvik::AgentPictures& pictures)
{
    // An id that cannot name a resource has no portrait, own or borrowed.
    if (!tarvik::isSafeNameComponent(id))
        return TarvikOrbInitials{TarvikOrbCopy::name(id), size};
    auto portrait = pictures.image("agent-" + TarvikAgentArt::slug(id), "png");
    if (!portrait)
        portrait = pictures.stand(id);
    if (!portrait)
        return TarvikOrbAvatar{TarvikOrbAgents::derived(id, ""), size, true};
    return portrait->view(true).aspectRatio(std::nullopt, ContentMode::fit).frame({.width = size, .height = size});
}

View TarvikAgentFace::face() const
{
    return face(id, size, TarvikAgentArt::pictures());
}

View TarvikAgentFace::body() const
{
    // Keys are compared whole, so a team key whose team is not in `teams` is handled as an agent
    // id.
    for (const auto& team : teams)
        if ("team:" + team.id.string() == id)
            return TarvikTeamFace{team.members, size};
    return face();
}
