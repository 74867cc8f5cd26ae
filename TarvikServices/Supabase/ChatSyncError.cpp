/*
 * Fixes the exception's wording at construction: the given message, or the translated signed-out
 * notice.
 */
#include "TarvikServices/Supabase/ChatSyncError.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

TarvikChatSyncError::TarvikChatSyncError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text))
{
    // Both kinds have a description, so the optional holds a value here.
    m_what = *errorDescription();
}

std::optional<std::string> TarvikChatSyncError::errorDescription() const
{
    return m_kind == Kind::message ? m_text : TarvikL10n::s("sync.signedout");
}
