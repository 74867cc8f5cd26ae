/*
 * Sends one test mail after asking which address the stored Gmail token belongs to. The sign-in is
 * taken up first; then a worker checks the connector, the token and the owner in turn, and the
 * first that is missing prints a line and returns. Such a return still reaches `done`, because the
 * worker's job hands it back after sendOnWorker, whatever was reported.
 */
#include "TarvikMacApp/Diagnostics/MailScenario.hpp"

#include "TarvikMacApp/Diagnostics/GoogleCheck.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/GmailConnector.hpp"

#include <memory>

namespace TarvikMacScenario {

namespace mailSelfSend {

void sendOnWorker(const WorkerReport& report, std::stop_token stop)
{
    const auto gmail = std::dynamic_pointer_cast<TarvikGmailConnector>(
        TarvikConnectorRegistry::shared().connector(TarvikConnectorKind::gmail));
    if (!gmail || !gmail->isConnected())
        return report.line("Gmail is not connected");
    const auto token = TarvikKeychain::get(tarvik::connectorKind::keychainAccount(TarvikConnectorKind::gmail));
    if (!token || token->empty())
        return report.line("no token");

    TokenInformation information;
    try {
        information = askTokenInformation(*token, stop);
    } catch (const std::exception& error) {
        return report.line("could not tell whose account this is: " + googleErrorText(error, *token));
    }
    // Whatever the status: only an answer that names the owner leads to a mail, and only to them.
    const auto owner = tokenOwner(information.body);
    if (!owner)
        return report.line("could not tell whose account this is \u2014 not sending");
    report.line("sending to " + *owner + ", which is the account that granted this");
    try {
        report.line("PASS: Gmail accepted it, message " + gmail->send(*owner, testMailSubject, testMailBody));
    } catch (const std::exception& error) {
        report.line("FAILED: " + googleErrorText(error, *token));
    }
}

} // namespace mailSelfSend

void sendTestMail(const MailSelfSend& context)
{
    // Takes the reference and a copy of `done` out of `context`, which may be a temporary that is
    // gone by the time the session is ready.
    withGoogleSession(context.auth, context.work, [&work = context.work, done = context.done] {
        // With this setting the report prints its lines unchanged, so the owner's address can
        // show. A line quoting a service's error has to go through googleErrorText with the token
        // first.
        work.start([report = WorkerReport(work.handBacker(), WorkerReport::Secrets::leftToTheCaller),
                    done](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            mailSelfSend::sendOnWorker(report, stop);
            return done;
        });
    });
}

std::optional<std::string> tokenOwner(std::string_view answer)
{
    auto owner = tarvik::hosted::text(tarvik::hosted::objectOrEmpty(answer), "email");
    // An empty address counts as none: {"email": ""} answers nothing, so no mail is tried without
    // a recipient.
    if (!owner || owner->empty())
        return std::nullopt;
    return owner;
}

} // namespace TarvikMacScenario
