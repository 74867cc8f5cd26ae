#include "TarvikUI/AgentCharacters/AgentLook.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

namespace {

// The text of `prefix` + `name`, or of the prefix's "custom" key when the table has no such entry.
std::string agentLookText(const std::string& prefix, const std::string& name)
{
    const std::string key = prefix + name;
    std::string text = TarvikL10n::s(key);
    return text == key ? TarvikL10n::s(prefix + "custom") : text;
}

} // namespace

std::string TarvikAgentLook::localizedRole() const
{
    return agentLookText("agent.role.", role);
}

std::string TarvikAgentLook::localizedMotion() const
{
    return agentLookText("agent.motion.", id);
}
