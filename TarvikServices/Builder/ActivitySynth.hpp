#pragma once

#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikServices/Builder/AgentBuildResult.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The activity feed of one build turn, derived from the new and the previous document and the
// narration of the result.
namespace TarvikAgentActivitySynth {

// The feed of a finished turn. `seconds` are the whole seconds the model spent thinking.
TarvikAgentActivity make(const std::optional<TarvikAppDocument>& document,
                         const std::optional<TarvikAppDocument>& previous,
                         const std::vector<TarvikNarrationBeat>& narration, std::string_view thought,
                         std::optional<std::int64_t> seconds);
// The entry of a turn still under way.
TarvikAgentActivity working(std::string_view prose, const std::optional<std::string>& subject = std::nullopt);
// "Thought" and how long; only `seconds` and `working` decide the text.
std::string summaryLine(const std::vector<TarvikAgentActivityStep>& steps, std::int64_t added, std::int64_t removed,
                        std::optional<std::int64_t> seconds, bool working);

} // namespace TarvikAgentActivitySynth

// The numbered lines of one part of a document, from its pretty JSON form; never empty.
namespace TarvikDocumentSnippet {

std::vector<TarvikDiffLine> lines(const TarvikDocumentRef& part, const TarvikAppDocument& document);

} // namespace TarvikDocumentSnippet
