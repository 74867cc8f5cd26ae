#pragma once

#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/SafetyReport.hpp"
#include "TarvikPlatform/Time.hpp"

#include <string>
#include <string_view>
#include <vector>

// Turns what a person writes about a new team agent into a configuration, and a configuration
// into the system prompt the agent runs with. Fixed keyword lists, no model call.
namespace TarvikPromptBuilder {

struct Draft {
    TarvikAgentConfig config;
    TarvikSafetyReport safety;
};

// Sentences: every line and every ".", "!", "?" or ";" ends one; list marks are trimmed off and
// pieces shorter than three characters dropped.
std::vector<std::string> split(std::string_view text);
bool contains(std::string_view loweredSentence, const std::vector<std::string_view>& keywords);
std::vector<TarvikPersonality> personality(std::string_view loweredText);
TarvikAgentBrief structure(std::string_view written);
// The caller decides what a review or blocked verdict means for the new agent.
Draft draft(std::string_view written, std::string name, TarvikAgentRole role, std::string roleTitle, std::string id,
            tarvik::Date createdAt);
std::string system(const TarvikAgentConfig& config);

// The keyword tables: a sentence with a prohibition becomes a self-constraint, one with a
// measure a success criterion, one with a duty a behaviour.
const std::vector<std::string_view>& prohibitions();
const std::vector<std::string_view>& measures();
const std::vector<std::string_view>& duties();

} // namespace TarvikPromptBuilder
