/*
 * Turns each kind of builder error into the text the person reads. The constructor stores the
 * kind, runs describe on it once and keeps the result, so later reads cost nothing and do not look
 * the sentence up again.
 */
#include "TarvikUI/Builder/AgentError.hpp"

#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"

namespace {

// The visitor has no catch-all, so a new alternative in Kind does not compile until it gets a
// lambda here.
std::string describe(const TarvikAgentError::Kind& kind)
{
    using E = TarvikAgentError;
    return std::visit(
        tarvik::Overloaded{
            [](const E::Unauthorised& c) { return TarvikL10n::s("agent.error.unauthorised.provider", {c.provider}); },
            [](const E::RateLimited& c) {
                // The optional is tested, not its number: a wait of 0 still gives the sentence
                // with a wait.
                return c.retryAfter
                           ? TarvikL10n::s("agent.error.ratelimited.wait", {static_cast<long long>(*c.retryAfter)})
                           : TarvikL10n::s("agent.error.ratelimited");
            },
            [](const E::Unreadable& c) { return c.message; },
            [](const E::Network& c) { return c.message; },
            [](const E::Api& c) { return c.message; },
            [](const E::ModelUnavailable& c) { return TarvikL10n::s("agent.error.model.unavailable", {c.model}); },
            [](const E::MissingProviderKey& c) { return TarvikL10n::s("agent.error.provider.nokey", {c.provider}); },
            [](const E::NoKey&) { return TarvikL10n::s("agent.error.nokey"); },
            [](const E::Overloaded&) { return TarvikL10n::s("agent.error.overloaded"); },
            [](const E::Refused&) { return TarvikL10n::s("agent.error.refused"); },
            [](const E::Truncated&) { return TarvikL10n::s("agent.error.truncated"); },
        },
        kind);
}

} // namespace

TarvikAgentError::TarvikAgentError(Kind kind) : m_kind(std::move(kind)), m_description(describe(m_kind))
{}
