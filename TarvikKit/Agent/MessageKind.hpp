/*
 * Lists the kinds of message agents exchange once, in a macro that both the enum and its names
 * expand.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What sort of message one agent sends another.
#define TARVIK_ENUMERATE_MESSAGE_KIND(X)                                                                               \
    X(taskRequest)                                                                                                     \
    X(accepted)                                                                                                        \
    X(rejected)                                                                                                        \
    X(progress)                                                                                                        \
    X(question)                                                                                                        \
    X(answer) X(handoff) X(result) X(decision) X(conflict) X(blocker) X(reviewRequest) X(reviewResult) X(cancel)
// A new kind belongs in the list above, not here; each line of the list but the last must end in a
// backslash.
enum class TarvikMessageKind { TARVIK_ENUMERATE_MESSAGE_KIND(TARVIK_ENUM_CASE) };

// Uses the same list, so a kind added there gets its name as well.
TARVIK_ENUM_NAMES(TarvikMessageKind, TARVIK_ENUMERATE_MESSAGE_KIND)
