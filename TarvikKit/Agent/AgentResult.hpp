/*
 * Describes what an agent reports back: a verdict, a summary, findings and lists of texts. The
 * verdict and `evidence` are read together to tell a backed completion from a bare claim. Both
 * structs are aggregates filled by position when decoded, so the order of their members matters.
 */
#pragma once

#include "TarvikKit/Agent/Priority.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// The single list of verdicts, expanded once for the enum and once for its names, so a verdict
// added here reaches both.
#define TARVIK_ENUMERATE_AGENT_RESULT_VERDICT(X) X(completed) X(partial) X(blocked) X(refused) X(failed)
// An agent's report on one work item.
struct TarvikAgentResult {
    enum class Verdict { TARVIK_ENUMERATE_AGENT_RESULT_VERDICT(TARVIK_ENUM_CASE) };

    struct Finding {
        tarvik::Uuid id;
        std::string headline;
        std::string detail;
        TarvikPriority severity = TarvikPriority::normal;
        std::vector<std::string> files;

        friend bool operator==(const Finding&, const Finding&) = default;
    };

    tarvik::Uuid agentID;
    tarvik::Uuid workID;
    // With `evidence` empty as well, a default-constructed result counts as unevidenced until one
    // of the two is set.
    Verdict verdict = Verdict::completed;
    std::string summary;
    std::vector<Finding> findings;
    std::vector<std::string> filesChanged;
    std::vector<std::string> decisions;
    std::vector<std::string> warnings;
    std::vector<std::string> remaining;
    std::vector<std::string> evidence;

    // A result that says the work is done but offers nothing to back it.
    bool isUnevidenced() const { return verdict == Verdict::completed && evidence.empty(); }

    friend bool operator==(const TarvikAgentResult&, const TarvikAgentResult&) = default;
};

// Placed after the struct because the nested enum can be named from outside only once the struct
// is complete.
TARVIK_ENUM_NAMES(TarvikAgentResult::Verdict, TARVIK_ENUMERATE_AGENT_RESULT_VERDICT)

template <>
struct tarvik::json::Coding<TarvikAgentResult::Finding> {
    static Value encode(const TarvikAgentResult::Finding& value);
    static TarvikAgentResult::Finding decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAgentResult> {
    static Value encode(const TarvikAgentResult& value);
    static TarvikAgentResult decode(const Value& value, const Path& path);
};
