/*
 * Builds the failures a model call can end in and words each as one sentence for the person. The
 * named factories fix which kind goes with which status, text and cut-off flag, and the
 * constructor composes the sentence once, so what() can later hand out a pointer to stored text.
 */
#include "TarvikMacApp/Pipeline/MacReply.hpp"

#include "TarvikServices/Supabase/SupabaseConfig.hpp"

// errorDescription() runs while the object is still being built. This works because m_description
// is declared last, after the fields it reads.
TarvikMacRunError::TarvikMacRunError(Kind kind, int status, std::string text, bool cutOff)
    : m_kind(kind), m_status(status), m_text(std::move(text)), m_cutOff(cutOff), m_description(errorDescription())
{}

TarvikMacRunError TarvikMacRunError::http(int status, std::string reason)
{
    return {Kind::http, status, std::move(reason), false};
}
TarvikMacRunError TarvikMacRunError::transport(std::string message)
{
    return {Kind::transport, 0, std::move(message), false};
}
TarvikMacRunError TarvikMacRunError::cutOff(std::string message)
{
    // The same kind as transport(), so the sentence is the same too; only the flag tells them
    // apart.
    return {Kind::transport, 0, std::move(message), true};
}
TarvikMacRunError TarvikMacRunError::signedOut()
{
    return {Kind::signedOut, 0, {}, false};
}
TarvikMacRunError TarvikMacRunError::backendUnreachable()
{
    return transport("the backend at " + TarvikSupabaseConfig::projectURL() + " did not answer");
}
TarvikMacRunError TarvikMacRunError::unconfigured()
{
    return {Kind::unconfigured, 0, {}, false};
}
TarvikMacRunError TarvikMacRunError::empty()
{
    return {Kind::empty, 0, {}, false};
}

std::string TarvikMacRunError::errorDescription() const
{
    switch (m_kind) {
    case Kind::http:
        // A given reason is shown alone, without the status; with none, 503 reads "The model
        // answered with HTTP 503."
        if (!m_text.empty())
            return m_text;
        return "The model answered with HTTP " + std::to_string(m_status) + ".";
    case Kind::transport: return "Could not reach the model — " + m_text + ".";
    case Kind::signedOut: return "Sign in again — the session expired.";
    case Kind::unconfigured: return "This build has no project, so it cannot reach a model.";
    case Kind::empty: return "The model answered with nothing.";
    }
    return {};
}
