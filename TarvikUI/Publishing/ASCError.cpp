/*
 * Chooses the sentence for an error: the two kinds that carry a message return it, the others look
 * one up.
 */
#include "TarvikUI/Publishing/ASCError.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

std::string TarvikASCError::errorDescription() const
{
    switch (m_kind) {
    case Kind::forbidden:
    case Kind::apple: return m_message;
    case Kind::noCredentials: return TarvikL10n::s("asc.error.nocredentials");
    case Kind::badPrivateKey: return TarvikL10n::s("asc.error.badkey");
    case Kind::unauthorised: return TarvikL10n::s("asc.error.unauthorised");
    case Kind::notFound: return TarvikL10n::s("asc.error.notfound");
    case Kind::network: return TarvikL10n::s("asc.error.network");
    }
    // Each enumerator returns above; this line gives the function a value on its remaining path.
    return m_message;
}
