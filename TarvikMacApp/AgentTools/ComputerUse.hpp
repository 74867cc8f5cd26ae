#pragma once

#include "TarvikMacApp/AgentTools/ComputerClient.hpp"

#include <optional>
#include <string>
#include <utility>

// The texts that join a shell command to the model and to the person: the cloud computer's rules
// for an agent's brief, the "@run" last line of a reply, and the note and observation written
// after a command ran (on the cloud computer or on this computer). All pure.
class TarvikMacComputerUse {
public:
    // Nothing when no command is left in this message.
    static std::optional<std::string> rule(int commandsLeft);
    // The visible text and the command a reply asks for on its last line; a reply without one
    // comes back exactly as it was.
    static std::pair<std::string, std::optional<std::string>> command(const std::string& reply);
    // Credentials in what the command printed never reach the note or the observation.
    static std::string note(const std::string& command, const TarvikComputerRun& result);
    static std::string observation(const std::string& command, const TarvikComputerRun& result, bool here);
};
