#pragma once

#include "TarvikKit/Team/Personality.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <string>
#include <vector>

// What a team agent was asked to be.
struct TarvikAgentBrief {
    std::string written; // the person's own description, exactly as written
    std::string objective;
    std::vector<std::string> behaviours;
    std::vector<std::string> selfConstraints;
    std::vector<std::string> successCriteria;
    std::vector<std::string> skills;
    std::vector<std::string> knowledge;
    std::vector<std::string> examples;
    std::vector<TarvikPersonality> personality;

    // Every text of the brief, empty ones included: written, objective, then each list in the
    // order of the fields. The personality is not text.
    std::vector<std::string> allText() const;

    friend bool operator==(const TarvikAgentBrief&, const TarvikAgentBrief&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentBrief> {
    static Value encode(const TarvikAgentBrief& value);
    static TarvikAgentBrief decode(const Value& value, const Path& path);
};
