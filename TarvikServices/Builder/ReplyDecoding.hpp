#pragma once

#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikServices/Records/Platform.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turning one model reply into a build result: the envelope when it reads, a bare document when
// that is what came, and what can be saved of a reply that is cut off or malformed.
namespace tarvik::builderReply {

// Throws TarvikAgentError (unreadable) when the reply holds neither a readable object nor anything
// worth saving. `streamedThought` is the reasoning gathered while the reply streamed.
TarvikAgentBuildResult decodeResult(std::string_view reply, std::string_view brief, TarvikPlatform platform,
                                    std::string_view streamedThought);
// The index of the brace closing the object whose opening brace is at `open`; braces inside
// strings do not count.
std::optional<std::size_t> closingBrace(std::string_view text, std::size_t open);
// The first balanced JSON object of the text; braces inside strings do not count.
std::optional<std::string> firstJSONObject(std::string_view text);
// The text with one surrounding code fence, and a letters-only language tag, removed.
std::string unfenced(std::string_view text);
// The complete files, the complete document, the thought, plan and narration found so far.
std::optional<TarvikAgentBuildResult> salvage(std::string_view reply, std::string_view brief,
                                              std::string_view streamedThought);
// Whether a plan would fit any app: all its steps, or all but one of a longer plan, are generic.
bool isUniversalPlan(const std::vector<std::string>& plan);

} // namespace tarvik::builderReply
