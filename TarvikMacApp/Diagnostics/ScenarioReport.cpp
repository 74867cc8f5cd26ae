/*
 * Posts each report line to the main thread, so that the calling worker neither prints nor waits
 * for the printing, and flushes after each so that nothing said stays in the buffer.
 */
#include "TarvikMacApp/Diagnostics/ScenarioReport.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <cstdio>

namespace TarvikMacScenario {

void WorkerReport::line(const std::string& text) const
{
    // Secrets are taken out on the calling thread, before the post, and the job owns the resulting
    // text.
    m_handBack([text = m_secrets == Secrets::takenOut ? TarvikKeychain::withoutStoredSecrets(text) : text] {
        std::printf("%s\n", tarvik::text::terminalText(text, tarvik::text::LineBreaks::kept).c_str());
        std::fflush(stdout);
    });
}

void WorkerReport::heading(const std::string& title) const
{
    m_handBack([title] {
        TarvikMacScenario::heading(title);
        std::fflush(stdout);
    });
}

} // namespace TarvikMacScenario
