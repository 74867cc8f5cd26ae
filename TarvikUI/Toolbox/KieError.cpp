/*
 * Picks the user-facing text for an error from its kind; `http` and `rejected` share one string
 * filled with code and message.
 */
#include "TarvikUI/Toolbox/KieError.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

std::string TarvikKieError::errorDescription() const
{
    switch (m_kind) {
    case Kind::http:
    case Kind::rejected: return TarvikL10n::s("kie.error.rejected", {m_code, m_message});
    case Kind::noTask: return m_message;
    case Kind::noKey: return TarvikL10n::s("kie.error.nokey");
    case Kind::decoding: return TarvikL10n::s("kie.error.decoding");
    }
    return {};
}
