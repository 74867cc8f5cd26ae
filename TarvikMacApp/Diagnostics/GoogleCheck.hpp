#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioReport.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

// What the Google scenarios share: the person's sign-in taken up with the connectors' token renewal
// behind it, and Google's token information.
namespace TarvikMacScenario {

// Takes up the kept sign-in (the keyring is asked on a worker), makes the connectors renew Google
// tokens with its backend token, and then calls `then` on the main thread.
void withGoogleSession(TarvikOrbAuth& auth, tarvik::WorkHandoff& work, std::function<void()> then);

// Google's answer about an access token: its status and body as they came.
struct TokenInformation {
    int status = 0;
    std::string body;
};
// Asks Google's token information service about `token`. The token goes in a form-encoded POST
// body, never in the address, so that neither a log of addresses nor a "&" in it changes what is
// asked. A transfer that fails throws. Blocks: call it on a worker.
TokenInformation askTokenInformation(const std::string& token, std::stop_token stop);

// `text` with every occurrence of `token` taken out: what a service echoes back never shows it.
std::string withoutGoogleToken(std::string text, std::string_view token);
// An error's readable description, without `token`.
std::string googleErrorText(const std::exception& error, std::string_view token = {});

} // namespace TarvikMacScenario
