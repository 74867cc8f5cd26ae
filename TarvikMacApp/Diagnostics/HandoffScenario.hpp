#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <string>
#include <vector>

class TarvikSupabaseAuth;

// The browser sign-in hand-off walked with an address the backend sends straight back to the
// application: an e-mail link whose token cannot be valid, redirected to the application's callback.
namespace TarvikMacScenario {

// The e-mail link walked: the backend's verification address, redirecting to the application's
// callback address, percent-encoded.
std::string handoffAddress();

// Walks the hand-off through `auth` on a worker of `work` and prints what came back, then calls
// `done` on the main thread. It waits as long as the sign-in itself does: until the callback comes
// back, the sign-in is closed, or its own time runs out.
void handoff(TarvikSupabaseAuth& auth, tarvik::WorkHandoff& work, std::function<void()> done);

// The report of an address that came back.
std::vector<std::string> cameBackLines(const std::string& address);
// The report of a hand-off that ended in an error.
std::vector<std::string> errorLines(const std::string& description);

} // namespace TarvikMacScenario
