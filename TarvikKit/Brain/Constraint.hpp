/*
 * Declares the plain records for a project's rules and design decisions, together with the JSON
 * coding hooks that carry them to and from the shared document model. A constraint owns its
 * optional check by value, and both constraints and decisions carry their own provenance. Each
 * enum is generated from a single list macro that also feeds its name table. The coding
 * specializations are only declared here, so including this header needs just the forward
 * declarations of the JSON types.
 */
#pragma once

#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <string>
#include <vector>

// The cases are listed once and expanded twice, for the enum and for its names, so a new case
// belongs in this list and nowhere else.
#define TARVIK_ENUMERATE_CONSTRAINT_GROUP(X) X(security) X(performance) X(platform) X(business)
enum class TarvikConstraintGroup { TARVIK_ENUMERATE_CONSTRAINT_GROUP(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikConstraintGroup, TARVIK_ENUMERATE_CONSTRAINT_GROUP)

// The part of a constraint that can be tested automatically: a path pattern, a symbol or a
// dependency the project must not touch.
struct TarvikConstraintCheck {
#define TARVIK_ENUMERATE_CONSTRAINT_CHECK(X) X(forbidPath) X(forbidSymbol) X(forbidDependency)
    enum class Kind { TARVIK_ENUMERATE_CONSTRAINT_CHECK(TARVIK_ENUM_CASE) };

    Kind kind = Kind::forbidPath;
    std::string value{}; // the glob pattern, symbol or dependency name

    friend bool operator==(const TarvikConstraintCheck&, const TarvikConstraintCheck&) = default;
};

// Stands outside the struct because it names the nested Kind; the list macro defined inside is
// still visible, since macros ignore scope.
TARVIK_ENUM_NAMES(TarvikConstraintCheck::Kind, TARVIK_ENUMERATE_CONSTRAINT_CHECK)

// A rule a project holds itself to.
struct TarvikConstraint {
    std::string id{};
    TarvikConstraintGroup group = TarvikConstraintGroup::security;
    std::string statement{};
    // None means the rule has no automatic test, which differs from a check whose value is empty.
    std::optional<TarvikConstraintCheck> check{};
    TarvikProvenance provenance{};

    // Compares every field, so two constraints with the same statement but different ids are
    // unequal.
    friend bool operator==(const TarvikConstraint&, const TarvikConstraint&) = default;
};

#define TARVIK_ENUMERATE_DECISION_STATUS(X) X(active) X(superseded) X(reverted)
enum class TarvikDecisionStatus { TARVIK_ENUMERATE_DECISION_STATUS(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikDecisionStatus, TARVIK_ENUMERATE_DECISION_STATUS)

// A design decision of the project; only an active one is in force.
struct TarvikDecision {
    std::string id{};
    std::string title{};
    TarvikDecisionStatus status = TarvikDecisionStatus::active;
    std::optional<std::string> supersedes{};
    tarvik::Date date{};
    std::string why{};
    std::vector<std::string> alternatives{};
    std::vector<std::string> consequences{};
    std::vector<std::string> components{};
    TarvikProvenance provenance{};

    friend bool operator==(const TarvikDecision&, const TarvikDecision&) = default;
};

// These specializations must be declared before any code makes the compiler instantiate Coding for
// the type, so keep them in the header that defines it.
template <>
struct tarvik::json::Coding<TarvikConstraintCheck> {
    static Value encode(const TarvikConstraintCheck& check);
    static TarvikConstraintCheck decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikConstraint> {
    static Value encode(const TarvikConstraint& constraint);
    static TarvikConstraint decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikDecision> {
    static Value encode(const TarvikDecision& decision);
    static TarvikDecision decode(const Value& value, const Path& path);
};
