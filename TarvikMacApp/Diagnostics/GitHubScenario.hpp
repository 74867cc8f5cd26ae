#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TarvikMacScenario {

// The count of what the first search found, then at most eight of its items.
std::vector<std::string> gitHubItemLines(const std::vector<TarvikConnectorItem>& items);

// What the composer would type to find the item titled `title`: the first three characters of the
// last piece between slashes; nothing when there is no such piece.
std::optional<std::string> gitHubSearchText(std::string_view title);

// The names of the tools an agent is offered because `kind` is connected, in offering order; none
// for a kind that gives agents no tools.
std::vector<std::string> agentToolsOf(TarvikConnectorKind kind);

// The verdict on `offered` (the names of the tools an agent is given now): PASS when every tool of
// the kind is among them, else GAP.
std::string agentToolVerdict(TarvikConnectorKind kind, const std::vector<std::string>& offered);

// Checks the connected service "-which" names (GitHub by default, and for any name that is no
// kind) with the person's stored key: what it sees, a search by name as the composer makes it,
// one item read back, and whether an agent is given tools for it. Reads only, and ends with
// status 0.
void github(tarvik::WorkHandoff& work, std::function<void(int status)> end);

} // namespace TarvikMacScenario
