#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// "-sendmail": one plain mail from the connected Gmail account to that same account, the address
// being the one Google names as the token's owner, and no other.
namespace TarvikMacScenario {

// What the mail scenario works with, kept by its owner for as long as it may run.
struct MailSelfSend {
    TarvikOrbAuth& auth;
    // Where the waiting happens; its owner ends before the sign-in object.
    tarvik::WorkHandoff& work;
    // Called once on the main thread when the scenario is over, whatever it printed.
    std::function<void()> done;
};

void sendTestMail(const MailSelfSend& context);

// The owner's address in a token information answer: its "email" text; nothing for an answer that
// is not a JSON object or names no address.
std::optional<std::string> tokenOwner(std::string_view answer);

inline constexpr const char* testMailSubject = "ViruviRedaro \u2014 the mail connector works";
inline constexpr const char* testMailBody =
    "This was sent by ViruviRedaro to check that sending works.\n\n"
    "It went out as you, from your own address, using the one permission this app asks for: sending. It cannot "
    "read your mail \u2014 that needs a different permission, and ViruviRedaro does not ask for it.\n\n"
    "Nothing else to do. Safe to delete.";

} // namespace TarvikMacScenario
