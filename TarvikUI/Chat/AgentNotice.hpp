#pragma once

#include <string>

// Tells the person on the desktop that an agent has finished, while they look at something else.
namespace TarvikAgentNotice {
// Readies the desktop's notifications once per run (there is no permission to ask for on this
// desktop: the service is asked what it can do); later calls do nothing.
void askIfNeeded();
// Posts "agent" as the summary and `body` as written (also when empty), grouped per agent and
// under a new id; nothing shows while one of the application's windows is the active one.
void finished(const std::string& agent, const std::string& body);
} // namespace TarvikAgentNotice
