/*
 * Reads a chart described in JSON into a Spec ready to draw. spec takes kind, titles and series
 * from the object; a series with a function text is sampled over its range with the declared
 * parameters, and the others take their points as listed. Fields that are missing or of the wrong
 * type mostly fall back to defaults, while a chart that cannot be drawn ends in a Problem carrying
 * a message. declared, number and valuesOf serve the reading here and can be called by themselves.
 */
#include "TarvikMacApp/OrbChart/OrbChart.hpp"

#include "TarvikMacApp/OrbChart/ChartNumber.hpp"
#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace TarvikOrbChart {
namespace {

using tarvik::json::Value;

// The pointer leads into `object` and is good only while that lives unchanged.
const Value* chartMember(const Value& object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The first key's text, else the alias's; a value of another type counts as absent.
std::optional<std::string> chartText(const Value& object, std::string_view key, std::string_view alias = {})
{
    for (std::string_view candidate : {key, alias}) {
        if (candidate.empty())
            continue;
        if (const Value* member = chartMember(object, candidate); member && member->is_string())
            return member->get<std::string>();
    }
    return std::nullopt;
}

// A list whose elements are all objects, else nothing: one stray element voids the whole list.
const Value* chartObjectList(const Value& object, std::string_view key, std::string_view alias = {})
{
    for (std::string_view candidate : {key, alias}) {
        if (candidate.empty())
            continue;
        const Value* member = chartMember(object, candidate);
        if (member && member->is_array() &&
            std::all_of(member->begin(), member->end(), [](const Value& element) { return element.is_object(); }))
            return member;
    }
    return nullptr;
}

// Numbers written as text count too, through number; anything else gives the fallback.
double chartNumber(const Value& object, std::string_view key, double fallback)
{
    return number(chartMember(object, key)).value_or(fallback);
}

// A missing or unknown kind becomes a line chart instead of an error, and case does not matter.
Kind chartKind(const Value& object)
{
    const std::optional<std::string> name = chartText(object, "kind", "type");
    if (!name)
        return Kind::line;
    return tarvik::enumFromRawName<Kind>(tarvik::text::lowercased(*name)).value_or(Kind::line);
}

// An empty result means that every name the curve uses has a value.
std::string undeclaredMessage(const Curve& curve, const Values& values)
{
    std::string names;
    for (const std::string& name : curve.parameters()) { // a std::set: already in ascending order
        if (values.contains(name))
            continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names.empty() ? std::string() : "That chart uses " + names + " without saying what it is.";
}

Series functionSeries(std::string name, const std::string& text, const Value& object, const Value& chart)
{
    const double from = chartNumber(object, "from", -10);
    const double to = chartNumber(object, "to", 10);
    // Also refuses a range whose ends are equal.
    if (!(from < to))
        throw Problem("That chart's range ends before it starts.");
    const Values values = valuesOf(declared(chart));
    const Curve curve(text);
    // Checked before sampling, so the message names the undeclared parameters instead of reporting
    // a function without values.
    if (std::string message = undeclaredMessage(curve, values); !message.empty())
        throw Problem(std::move(message));
    std::vector<Point> points = sample(curve, from, to, values);
    if (points.empty())
        throw Problem("That function has no value anywhere in that range.");
    return {std::move(name), std::move(points), text, from, to};
}

// `categorical` is shared by all series of the chart: one text label sets it, and nothing here
// clears it. A series without a usable list stays empty, which spec accepts as long as another has
// points.
Series pointSeries(std::string name, const Value& object, bool& categorical)
{
    Series series;
    series.name = std::move(name);
    const Value* points = chartObjectList(object, "points");
    if (!points)
        return series;
    if (points->size() > maximumPointsPerSeries)
        throw Problem("This chart is too large to draw.");
    series.points.reserve(points->size());
    for (const Value& point : *points) {
        // Stands in for a missing x, so the third point without one sits at 2. A text x becomes a
        // label even if it spells a number, and the point is then placed by its index.
        const double index = static_cast<double>(series.points.size());
        const double y = chartNumber(point, "y", 0);
        if (std::optional<std::string> label = chartText(point, "x")) {
            series.points.push_back({index, y, std::move(label)});
            categorical = true;
        } else {
            series.points.push_back({chartNumber(point, "x", index), y, std::nullopt});
        }
    }
    return series;
}

} // namespace

Spec spec(std::string_view json)
{
    const std::optional<Value> chart = tarvik::json::parseOrNothing(json);
    if (!chart || !chart->is_object())
        throw Problem("That chart is not valid JSON.");

    Spec result;
    result.kind = chartKind(*chart);
    result.title = chartText(*chart, "title");
    result.xLabel = chartText(*chart, "x", "xLabel");
    result.yLabel = chartText(*chart, "y", "yLabel");
    if (const Value* list = chartObjectList(*chart, "series")) {
        if (list->size() > maximumSeries)
            throw Problem("This chart is too large to draw.");
        for (const Value& object : *list) {
            // Counted from 1, for the name of an unnamed series, such as "Series 2".
            const std::size_t position = result.series.size() + 1;
            std::string name = chartText(object, "name").value_or("Series " + std::to_string(position));
            if (std::optional<std::string> text = chartText(object, "function", "f"))
                result.series.push_back(functionSeries(std::move(name), *text, object, *chart));
            else
                result.series.push_back(pointSeries(std::move(name), object, result.categorical));
        }
    }
    // Also catches a chart without a series list, since none_of holds for an empty one.
    if (std::none_of(result.series.begin(), result.series.end(),
                     [](const Series& series) { return !series.points.empty(); }))
        throw Problem("That chart has nothing to draw.");
    result.parameters = declared(*chart);
    return result;
}

std::vector<Parameter> declared(const Value& object)
{
    std::vector<Parameter> parameters;
    const Value* list = object.is_object() ? chartObjectList(object, "parameters", "params") : nullptr;
    if (!list)
        return parameters;
    for (const Value& entry : *list) {
        std::optional<std::string> name = chartText(entry, "name");
        if (!name || name->empty())
            continue;
        // "value" wins over "default", and 1 is used when neither is a number.
        const double value = number(chartMember(entry, "value")).value_or(chartNumber(entry, "default", 1));
        // The default range reaches at least from -5 to 5 and 5 past the value: a value of 20
        // gives -5 to 25.
        const double from = chartNumber(entry, "from", std::min(value - 5, -5.0));
        const double to = chartNumber(entry, "to", std::max(value + 5, 5.0));
        // An impossible range drops just this parameter; a curve that uses it is then reported as
        // undeclared.
        if (!(from < to))
            continue;
        // The value is brought into the range: 12 with a range of 0 to 10 becomes 10.
        parameters.push_back({std::move(*name), from, to, std::min(std::max(value, from), to)});
    }
    return parameters;
}

// Takes a null pointer as "absent", so a chartMember result can be passed on unchecked.
std::optional<double> number(const Value* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string())
        return tarvik::readWholeNumber(value->get_ref<const std::string&>());
    return std::nullopt;
}

Values valuesOf(const std::vector<Parameter>& parameters)
{
    Values values;
    // When a name is declared twice, the later value replaces the earlier one.
    for (const Parameter& parameter : parameters)
        values[parameter.name] = parameter.value;
    return values;
}

} // namespace TarvikOrbChart
