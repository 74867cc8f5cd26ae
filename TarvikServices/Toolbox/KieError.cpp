/*
 * Puts a failure into words; the constructor runs this while filling m_what, so it may read only
 * m_kind, m_code and m_message, which are declared, and therefore set, before m_what.
 */
#include "TarvikServices/Toolbox/KieError.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

std::string TarvikKieError::errorDescription() const
{
    const std::string service(TarvikKieConfig::domainName);
    switch (m_kind) {
    case Kind::http: return service + " HTTP " + std::to_string(m_code) + ": " + m_message;
    case Kind::rejected: return service + " " + std::to_string(m_code) + ": " + m_message;
    case Kind::noTask: return TarvikL10n::s("kie.error.notask", {m_message});
    case Kind::noKey: return TarvikL10n::s("kie.error.nokey");
    case Kind::decoding: return TarvikL10n::s("kie.error.decoding");
    }
    return {};
}
