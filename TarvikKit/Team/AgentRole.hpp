#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// A team agent's role; `custom` is the one role the built-in catalogue does not use.
#define TARVIK_ENUMERATE_AGENT_ROLE(X)                                                                                 \
    X(designer) X(architect) X(engineer) X(researcher) X(qa) X(security) X(product) X(custom)
enum class TarvikAgentRole { TARVIK_ENUMERATE_AGENT_ROLE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikAgentRole, TARVIK_ENUMERATE_AGENT_ROLE)
