#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioScript.hpp"

#include <string>

struct TarvikLinkTurn;

// Whether an agent can use a cloud computer, end to end: a fresh machine, the agent given the
// computer's rule and the command tool, the one command it asks for run there, the result handed
// back for its follow-up, and the machine released on every way out. Runs inside a scenario's
// script, on its worker.
namespace TarvikMacMachineScenario {

// `agent` answers both replies with the model `chosen` and the access token `token`; every cloud
// call asks `auth` for a fresh token.
void onTheMachine(const TarvikMacScenarioScript& script, TarvikOrbAuth& auth, const std::string& agent,
                  const std::string& chosen, const std::string& token);

// A conversation of one person's turn holding `text`, in a chat of its own.
std::vector<TarvikLinkTurn> oneTurn(const std::string& text);

} // namespace TarvikMacMachineScenario
