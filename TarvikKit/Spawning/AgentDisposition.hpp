#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What becomes of a dynamically created agent once its work is done.
#define TARVIK_ENUMERATE_AGENT_DISPOSITION(X) X(discard) X(archive) X(keep)
enum class TarvikAgentDisposition { TARVIK_ENUMERATE_AGENT_DISPOSITION(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikAgentDisposition, TARVIK_ENUMERATE_AGENT_DISPOSITION)
