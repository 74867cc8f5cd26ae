#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TarvikMacScenario {

// The pasted-key kinds "-keyconnectors" tries, in the order it tries them.
const std::vector<TarvikConnectorKind>& refusedKeyKinds();

// The line for a refusal described as `description`: "says" when it tells the person something,
// "UNHELPFUL" when it is empty or only a bare "HTTP " status.
std::string refusedKeyVerdict(TarvikConnectorKind kind, std::string_view description);

// For each pasted-key kind the person has not connected, stores a key that cannot be valid, lets the
// connector search its own service once, prints what came back and takes the key away again,
// leaving the kind's second account as it was found. Kinds with a stored key are left alone. The
// keys are taken away also when another probe ends the process first. Ends with status 0.
void keyConnectors(tarvik::WorkHandoff& work, std::function<void(int status)> end);

} // namespace TarvikMacScenario
