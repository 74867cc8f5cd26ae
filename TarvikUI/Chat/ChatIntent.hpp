#pragma once

#include <string_view>

// Whether a message asks the agent to make something, which sends it down the build path.
namespace TarvikChatIntent {
// True when the text, lower-cased in full Unicode, holds one of the phrasebook's make verbs
// anywhere, word boundaries aside ("address" holds "add"). Canonically equivalent forms match.
bool isBuildRequest(std::string_view text);
} // namespace TarvikChatIntent
