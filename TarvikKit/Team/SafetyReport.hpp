#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <string>
#include <vector>

// The kind of a safety finding.
#define TARVIK_ENUMERATE_SAFETY_ISSUE(X)                                                                               \
    X(promptInjection)                                                                                                 \
    X(permissionEscalation)                                                                                            \
    X(secretSeeking) X(hiddenText) X(concealment) X(destructiveAction) X(impersonation) X(roleMismatch)
enum class TarvikSafetyIssue { TARVIK_ENUMERATE_SAFETY_ISSUE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikSafetyIssue, TARVIK_ENUMERATE_SAFETY_ISSUE)

// Whether a finding of this kind keeps the agent from working at all; the other two only ask for
// a person's review.
constexpr bool blocks(TarvikSafetyIssue issue)
{
    return issue != TarvikSafetyIssue::promptInjection && issue != TarvikSafetyIssue::roleMismatch;
}

#define TARVIK_ENUMERATE_SAFETY_VERDICT(X) X(clean) X(review) X(blocked)
enum class TarvikSafetyVerdict { TARVIK_ENUMERATE_SAFETY_VERDICT(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikSafetyVerdict, TARVIK_ENUMERATE_SAFETY_VERDICT)

struct TarvikSafetyFinding {
    TarvikSafetyIssue issue = TarvikSafetyIssue::promptInjection;
    // The brief field it was found in, or "requestedCapabilities".
    std::string field;
    // The evidence: an excerpt, a code point such as "U+200B", a text prefix or a capability name.
    std::string quote;

    friend bool operator==(const TarvikSafetyFinding&, const TarvikSafetyFinding&) = default;
};

// What a scan of a team agent's configuration found. No findings: the clean report.
struct TarvikSafetyReport {
    std::vector<TarvikSafetyFinding> findings;

    TarvikSafetyVerdict verdict() const;

    friend bool operator==(const TarvikSafetyReport&, const TarvikSafetyReport&) = default;
};

template <>
struct tarvik::json::Coding<TarvikSafetyFinding> {
    static Value encode(const TarvikSafetyFinding& value);
    static TarvikSafetyFinding decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikSafetyReport> {
    static Value encode(const TarvikSafetyReport& value);
    static TarvikSafetyReport decode(const Value& value, const Path& path);
};
