/*
 * Models a project's history as value records: an event may hold a prediction made beforehand and
 * a record of the actual result, and can compare the two. Both parts are optional and independent,
 * so an event can exist with neither, one or both. Each of the three structs has its own JSON
 * coding, declared after the type it serves.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Both the enum and its name table expand this list, which keeps the two in step when a case is
// added.
#define TARVIK_ENUMERATE_EVOLUTION_KIND(X) X(change) X(decision) X(constraint) X(import) X(regression) X(revert)
enum class TarvikEvolutionKind { TARVIK_ENUMERATE_EVOLUTION_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikEvolutionKind, TARVIK_ENUMERATE_EVOLUTION_KIND)

#define TARVIK_ENUMERATE_EVOLUTION_OUTCOME(X) X(verified) X(failed) X(abandoned) X(unverified)
enum class TarvikEvolutionOutcome { TARVIK_ENUMERATE_EVOLUTION_OUTCOME(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikEvolutionOutcome, TARVIK_ENUMERATE_EVOLUTION_OUTCOME)

// What was expected of a change before it was made.
struct TarvikPrediction {
    std::int64_t components = 0;
    std::int64_t tests = 0;
    std::string risk{};

    friend bool operator==(const TarvikPrediction&, const TarvikPrediction&) = default;
};

// What a change really did.
struct TarvikActual {
    std::int64_t filesChanged = 0;
    std::int64_t testsRun = 0;
    std::int64_t testsFailed = 0;
    std::int64_t regressions = 0;
    // Kept as a list beside the counts, so what the prediction missed can be named and not just
    // numbered.
    std::vector<std::string> unpredicted{};

    friend bool operator==(const TarvikActual&, const TarvikActual&) = default;
};

// One step in a project's history, with what was foreseen and what happened.
struct TarvikEvolutionEvent {
    tarvik::Uuid id{};
    tarvik::Date at{};
    TarvikEvolutionKind kind = TarvikEvolutionKind::change;
    std::string intent{};
    std::optional<std::string> sourceRef{};
    // None is distinct from a prediction of zero: an event expecting 0 components and 0 tests does
    // not equal one with no prediction.
    std::optional<TarvikPrediction> predicted{};
    std::optional<TarvikActual> actual{};
    std::vector<std::string> decisions{};
    // A new event starts as unverified, so code that never sets an outcome does not claim success.
    TarvikEvolutionOutcome outcome = TarvikEvolutionOutcome::unverified;

    // Whether the prediction foresaw every component the change touched; none until both are known.
    std::optional<bool> predictionWasComplete() const;

    // The id and time take part too, so two events recording the same change under different ids
    // are unequal.
    friend bool operator==(const TarvikEvolutionEvent&, const TarvikEvolutionEvent&) = default;
};

template <>
struct tarvik::json::Coding<TarvikPrediction> {
    static Value encode(const TarvikPrediction& prediction);
    static TarvikPrediction decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikActual> {
    static Value encode(const TarvikActual& actual);
    static TarvikActual decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikEvolutionEvent> {
    static Value encode(const TarvikEvolutionEvent& event);
    static TarvikEvolutionEvent decode(const Value& value, const Path& path);
};
