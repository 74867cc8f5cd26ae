#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <utility>

// How a number the brain's views show was obtained.
#define TARVIK_ENUMERATE_MEASURE_ORIGIN(X) X(counted) X(derived) X(stated) X(estimated) X(measured)
enum class TarvikMeasureOrigin { TARVIK_ENUMERATE_MEASURE_ORIGIN(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikMeasureOrigin, TARVIK_ENUMERATE_MEASURE_ORIGIN)

bool isExact(TarvikMeasureOrigin origin);

// The number with exactly this many decimals and a full stop before them, whatever the process's
// locale ("%.Nf" in the C locale).
std::string tarvikFixed(double value, int fractionDigits);

// A number with how it was obtained, what it rests on and, for an estimate, how far it may be off.
struct TarvikMeasure {
    double value = 0;
    TarvikMeasureOrigin origin = TarvikMeasureOrigin::counted;
    std::string basis{};
    std::optional<double> spread{};

    static TarvikMeasure counted(long long count, std::string basis);
    static TarvikMeasure derived(double value, std::string basis);
    static TarvikMeasure stated(double value, std::string basis);
    static TarvikMeasure measured(double value, std::string basis);
    static TarvikMeasure estimated(double value, double spread, std::string basis);

    // From value minus spread to value plus spread; none without a spread.
    std::optional<std::pair<double, double>> range() const;
    std::string text(std::string_view unit, int fractionDigits) const;

    friend bool operator==(const TarvikMeasure&, const TarvikMeasure&) = default;
};

// A prediction set beside what was later observed.
struct TarvikReconciliation {
    std::string id{};
    std::string label{};
    TarvikMeasure predicted{};
    TarvikMeasure actual{};

    // The signed relative difference of the actual value from the predicted one; 0 for a
    // prediction of 0.
    double drift() const;
    // Within the predicted spread, or within 5 % when the prediction had none.
    bool wasHonest() const;

    friend bool operator==(const TarvikReconciliation&, const TarvikReconciliation&) = default;
};

template <>
struct tarvik::json::Coding<TarvikMeasure> {
    static Value encode(const TarvikMeasure& measure);
    static TarvikMeasure decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikReconciliation> {
    static Value encode(const TarvikReconciliation& reconciliation);
    static TarvikReconciliation decode(const Value& value, const Path& path);
};
