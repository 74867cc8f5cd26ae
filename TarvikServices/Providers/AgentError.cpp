/*
 * Chooses the sentence shown for an error from its kind, filling in the provider, model or waiting
 * time where there is one. The constructor calls this to fill what(), so it may rely only on
 * members set by then.
 */
#include "TarvikServices/Providers/AgentError.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

std::string TarvikAgentError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unauthorised: return TarvikL10n::s("agent.error.unauthorised.provider", {m_text});
    case Kind::rateLimited:
        // Tests presence, not value: a wait of 0 still uses the sentence with a time.
        return m_retryAfter ? TarvikL10n::s("agent.error.ratelimited.wait", {*m_retryAfter})
                            : TarvikL10n::s("agent.error.ratelimited");
    case Kind::unreadable:
    case Kind::network:
    case Kind::api: return m_text;
    case Kind::modelUnavailable: return TarvikL10n::s("agent.error.model.unavailable", {m_text});
    case Kind::missingProviderKey: return TarvikL10n::s("agent.error.provider.nokey", {m_text});
    case Kind::noKey: return TarvikL10n::s("agent.error.nokey");
    case Kind::overloaded: return TarvikL10n::s("agent.error.overloaded");
    case Kind::refused: return TarvikL10n::s("agent.error.refused");
    case Kind::truncated: return TarvikL10n::s("agent.error.truncated");
    }
    return {};
}
