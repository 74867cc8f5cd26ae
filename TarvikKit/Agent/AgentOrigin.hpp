#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// Where an agent definition came from.
#define TARVIK_ENUMERATE_AGENT_ORIGIN(X) X(builtIn) X(user) X(project) X(dynamic)
enum class TarvikAgentOrigin { TARVIK_ENUMERATE_AGENT_ORIGIN(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikAgentOrigin, TARVIK_ENUMERATE_AGENT_ORIGIN)
