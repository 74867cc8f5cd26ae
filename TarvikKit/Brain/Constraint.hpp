#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <optional>
#include <string>

#define TARVIK_ENUMERATE_CONSTRAINT_GROUP(X) X(security) X(performance) X(platform) X(business)
enum class TarvikConstraintGroup { TARVIK_ENUMERATE_CONSTRAINT_GROUP(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikConstraintGroup, TARVIK_ENUMERATE_CONSTRAINT_GROUP)

// The part of a constraint that can be tested automatically: a path pattern, a symbol or a
// dependency the project must not touch.
struct TarvikConstraintCheck {
#define TARVIK_ENUMERATE_CONSTRAINT_CHECK(X) X(forbidPath) X(forbidSymbol) X(forbidDependency)
    enum class Kind { TARVIK_ENUMERATE_CONSTRAINT_CHECK(TARVIK_ENUM_CASE) };

    Kind kind = Kind::forbidPath;
    std::string value; // the glob pattern, symbol or dependency name

    friend bool operator==(const TarvikConstraintCheck&, const TarvikConstraintCheck&) = default;
};

TARVIK_ENUM_NAMES(TarvikConstraintCheck::Kind, TARVIK_ENUMERATE_CONSTRAINT_CHECK)

// A rule a project holds itself to.
struct TarvikConstraint {
    std::string id;
    TarvikConstraintGroup group = TarvikConstraintGroup::security;
    std::string statement;
    std::optional<TarvikConstraintCheck> check;

    friend bool operator==(const TarvikConstraint&, const TarvikConstraint&) = default;
};
