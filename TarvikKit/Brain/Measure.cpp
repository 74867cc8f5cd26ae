/*
 * Builds numbers that carry their origin and basis, prints them, and compares predictions with
 * observed values. The factory functions fix the origin, and of these only estimated sets a
 * spread. That spread then decides whether text shows an interval or a single number, and whether
 * wasHonest tests against the interval or the relative drift. The JSON codings write and read the
 * same fields, with a check on the spread when reading.
 */
#include "TarvikKit/Brain/Measure.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

bool isExact(TarvikMeasureOrigin origin)
{
    return origin != TarvikMeasureOrigin::estimated;
}

std::string tarvikFixed(double value, int fractionDigits)
{
    // Room for the largest double written out in full with the most decimals asked for here.
    char buffer[400];
    // The clamp keeps the output within the buffer: 309 integer digits, a sign, a point and 60
    // decimals make 371 characters. A request for 80 decimals therefore yields 60.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                       std::clamp(fractionDigits, 0, 60));
    // The to_chars function writes no terminating zero, so the end pointer gives the length.
    return written.ec == std::errc{} ? std::string(buffer, written.ptr) : std::string();
}

TarvikMeasure TarvikMeasure::counted(long long count, std::string basis)
{
    return {static_cast<double>(count), TarvikMeasureOrigin::counted, std::move(basis), std::nullopt};
}

TarvikMeasure TarvikMeasure::derived(double value, std::string basis)
{
    return {value, TarvikMeasureOrigin::derived, std::move(basis), std::nullopt};
}

TarvikMeasure TarvikMeasure::stated(double value, std::string basis)
{
    return {value, TarvikMeasureOrigin::stated, std::move(basis), std::nullopt};
}

TarvikMeasure TarvikMeasure::measured(double value, std::string basis)
{
    return {value, TarvikMeasureOrigin::measured, std::move(basis), std::nullopt};
}

TarvikMeasure TarvikMeasure::estimated(double value, double spread, std::string basis)
{
    // The absolute value keeps the lower end of the range from exceeding the upper.
    return {value, TarvikMeasureOrigin::estimated, std::move(basis), std::fabs(spread)};
}

std::optional<std::pair<double, double>> TarvikMeasure::range() const
{
    if (!spread)
        return std::nullopt;
    return std::pair{value - *spread, value + *spread};
}

// The unit is appended as given, so a wanted space must be part of it: value 10, spread 2, unit "
// ms" and no decimals print 8 to 12 joined by an en dash, then " ms".
std::string TarvikMeasure::text(std::string_view unit, int fractionDigits) const
{
    const auto formatted = [fractionDigits](double number) { return tarvikFixed(number, fractionDigits); };
    std::string shown;
    if (const auto interval = range())
        shown = formatted(interval->first) + "\u2013" + formatted(interval->second);
    else
        shown = formatted(value);
    return shown + std::string(unit);
}

// The sign shows the direction: predicted 50 and actual 60 give 0.2, actual 40 gives -0.2.
double TarvikReconciliation::drift() const
{
    if (predicted.value == 0)
        return 0;
    return (actual.value - predicted.value) / predicted.value;
}

bool TarvikReconciliation::wasHonest() const
{
    // Both ends of the interval count as inside, while the 5 % limit is strict: for a prediction
    // of 100 without a spread, 104 passes and 105 does not.
    if (const auto interval = predicted.range())
        return actual.value >= interval->first && actual.value <= interval->second;
    return std::fabs(drift()) < 0.05;
}

namespace tarvik::json {

Value Coding<TarvikMeasure>::encode(const TarvikMeasure& measure)
{
    return ObjectWriter()
        .set("value", measure.value)
        .set("origin", measure.origin)
        .set("basis", measure.basis)
        .set("spread", measure.spread)
        .take();
}

TarvikMeasure Coding<TarvikMeasure>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The check below negates a >= comparison because NaN fails every ordered comparison; testing
    // for < 0 would let it through.
    TarvikMeasure measure{object.required<double>("value"), object.required<TarvikMeasureOrigin>("origin"),
                          object.required<std::string>("basis"), object.optional<double>("spread")};
    // A spread is half the width of an interval: a negative or undefined one would make every
    // range, text and honesty judgement meaningless, so it is refused here.
    if (measure.spread && !(*measure.spread >= 0))
        throwCorrupted(path.child("spread"), "number", "A spread is never negative.");
    return measure;
}

Value Coding<TarvikReconciliation>::encode(const TarvikReconciliation& reconciliation)
{
    return ObjectWriter()
        .set("id", reconciliation.id)
        .set("label", reconciliation.label)
        .set("predicted", reconciliation.predicted)
        .set("actual", reconciliation.actual)
        .take();
}

TarvikReconciliation Coding<TarvikReconciliation>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"), object.required<std::string>("label"),
            object.required<TarvikMeasure>("predicted"), object.required<TarvikMeasure>("actual")};
}

} // namespace tarvik::json
