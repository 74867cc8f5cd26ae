#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// "-connectors": one pass over the person's connectors against their real services: what is
// connected, the tools an agent would get, the calendar read and written, a Drive document saved
// and found, and whether the stored Google tokens are live. "-readback" writes nothing and looks
// for the event an earlier run left instead.
namespace TarvikMacScenario {

// What the connectors scenario works with, kept by its owner for as long as it may run.
struct ConnectorsCheck {
    TarvikOrbAuth& auth;
    // Where the waiting happens; its owner ends before the sign-in object.
    tarvik::WorkHandoff& work;
    // Whether the run only looks for what an earlier run wrote.
    bool readBack = false;
    // Called once on the main thread when the scenario is over, whatever it printed.
    std::function<void()> done;
};

void connectors(const ConnectorsCheck& context);

// One line per connected kind, and one for each unconnected kind that is connected by signing in
// to an account Google runs, in the kinds' order.
std::vector<std::string> connectionLines(const std::function<bool(TarvikConnectorKind)>& isConnected);

// The start and end of the check event made at `now`: thirty days out, fifteen minutes long, in UTC.
struct EventTimes {
    std::string starts;
    std::string ends;
};
EventTimes checkEventTimes(tarvik::Date now);

// What Google's token information answer says of the token of `kind`: LIVE with its owner, life
// and permissions for status 200, DEAD with the reason otherwise.
std::vector<std::string> tokenLines(std::string_view kind, int status, std::string_view body);

} // namespace TarvikMacScenario
