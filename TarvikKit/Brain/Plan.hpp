#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

// One step of a change plan: what it touches and adds, what it proves, and what must come first.
struct TarvikPlanStep {
    std::string id{};
    std::string title{};
    std::optional<std::string> component{};
    std::vector<std::string> paths{};
    std::vector<std::string> addsDependencies{};
    std::vector<std::string> addsSymbols{};
    std::vector<std::string> verifies{};
    std::vector<std::string> supersedes{};
    std::vector<std::string> dependsOn{};
    bool writesDecision = false;

    friend bool operator==(const TarvikPlanStep&, const TarvikPlanStep&) = default;
};

// How one change is to be carried out, step by step.
struct TarvikPlan {
    std::string intent{};
    std::string option{};
    std::vector<TarvikPlanStep> steps{};

    struct Removal;
    // The plan without the step and every step that depends on it, directly or through others.
    Removal removing(const std::string& stepID) const;

    friend bool operator==(const TarvikPlan&, const TarvikPlan&) = default;
};

struct TarvikPlan::Removal {
    TarvikPlan plan{};
    std::vector<std::string> removed{}; // in plan order
};

// What is wrong with a plan before it runs: the case, and the payload fields that case names.
struct TarvikPlanProblem {
#define TARVIK_ENUMERATE_PLAN_PROBLEM(X)                                                                               \
    X(supersedesWithoutRecording) X(stepProvesNothing) X(danglingDependency) X(cycle)
    enum class Kind { TARVIK_ENUMERATE_PLAN_PROBLEM(TARVIK_ENUM_CASE) };

    Kind kind = Kind::stepProvesNothing;
    std::string decision{};           // supersedesWithoutRecording
    std::string step{};               // stepProvesNothing, danglingDependency
    std::string missing{};            // danglingDependency
    std::vector<std::string> steps{}; // cycle

    static TarvikPlanProblem supersedesWithoutRecording(std::string decision);
    static TarvikPlanProblem stepProvesNothing(std::string step);
    static TarvikPlanProblem danglingDependency(std::string step, std::string missing);
    static TarvikPlanProblem cycle(std::vector<std::string> steps);

    friend bool operator==(const TarvikPlanProblem&, const TarvikPlanProblem&) = default;
};

TARVIK_ENUM_NAMES(TarvikPlanProblem::Kind, TARVIK_ENUMERATE_PLAN_PROBLEM)

namespace TarvikPlanAudit {

std::vector<TarvikPlanProblem> problems(const TarvikPlan& plan);
// The steps that no order respecting their dependencies can place, sorted; none when all can be
// placed. Where step ids repeat, the first step of each id stands for it.
std::optional<std::vector<std::string>> firstCycle(const TarvikPlan& plan);

} // namespace TarvikPlanAudit

template <>
struct tarvik::json::Coding<TarvikPlanStep> {
    static Value encode(const TarvikPlanStep& step);
    static TarvikPlanStep decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikPlan> {
    static Value encode(const TarvikPlan& plan);
    static TarvikPlan decode(const Value& value, const Path& path);
};
