/*
 * Builds the trait enum and its names from one list, so the two cannot drift apart.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// A team agent's traits.
#define TARVIK_ENUMERATE_PERSONALITY(X) X(analytical) X(creative) X(skeptical) X(concise) X(thorough) X(pragmatic)
enum class TarvikPersonality { TARVIK_ENUMERATE_PERSONALITY(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikPersonality, TARVIK_ENUMERATE_PERSONALITY)
