#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_EVOLUTION_KIND(X) X(change) X(decision) X(constraint) X(import) X(regression) X(revert)
enum class TarvikEvolutionKind { TARVIK_ENUMERATE_EVOLUTION_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikEvolutionKind, TARVIK_ENUMERATE_EVOLUTION_KIND)

// What a change really did.
struct TarvikActual {
    std::int64_t filesChanged = 0;
    std::int64_t testsRun = 0;
    std::int64_t testsFailed = 0;
    std::int64_t regressions = 0;
    std::vector<std::string> unpredicted;

    friend bool operator==(const TarvikActual&, const TarvikActual&) = default;
};

// One change in a project's history, tied to the decisions behind it.
struct TarvikEvolutionEvent {
    TarvikEvolutionKind kind = TarvikEvolutionKind::change;
    std::optional<TarvikActual> actual;
    std::vector<std::string> decisions;

    friend bool operator==(const TarvikEvolutionEvent&, const TarvikEvolutionEvent&) = default;
};
