#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A chart as an agent writes it in a reply: series of points, or functions of x over a range with
// named parameters the person can move. Reading a chart compiles and samples every function, so a
// chart that reads always has points to draw.
namespace TarvikOrbChart {

#define TARVIK_ENUMERATE_ORB_CHART_KIND(X) X(line) X(bar) X(scatter) X(area)
enum class Kind { TARVIK_ENUMERATE_ORB_CHART_KIND(TARVIK_ENUM_CASE) };

struct Point {
    double x = 0;
    double y = 0;
    // The text given as x; the point then sits at its index in its series.
    std::optional<std::string> label = std::nullopt;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Series {
    std::string name;
    std::vector<Point> points;
    // The function of x of a function series.
    std::optional<std::string> expression = std::nullopt;
    double from = -10;
    double to = 10;
    friend bool operator==(const Series&, const Series&) = default;
};

struct Parameter {
    std::string name;
    double from = -5;
    double to = 5;
    double value = 1;
    friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct Spec {
    Kind kind = Kind::line;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> xLabel = std::nullopt;
    std::optional<std::string> yLabel = std::nullopt;
    std::vector<Series> series;
    bool categorical = false;
    std::vector<Parameter> parameters;
    friend bool operator==(const Spec&, const Spec&) = default;
};

// Why a chart or an expression cannot be drawn, in one sentence for the person.
class Problem : public std::exception {
public:
    explicit Problem(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
    friend bool operator==(const Problem& first, const Problem& second) { return first.message == second.message; }

    std::string message;
};

// Parameter values by name, as functions look them up (case kept).
using Values = std::map<std::string, double, std::less<>>;

// Charts beyond these sizes are refused rather than drawn, whatever a reply asks for.
inline constexpr std::size_t maximumSeries = 64;
inline constexpr std::size_t maximumPointsPerSeries = 10'000;

// Reads a chart block's text; throws Problem.
Spec spec(std::string_view json);
// The parameters a chart's top-level object declares, entries without a name or range left out.
std::vector<Parameter> declared(const tarvik::json::Value& object);
// A JSON number, or a text that reads whole as one; nothing for any other value or none.
std::optional<double> number(const tarvik::json::Value* value);
// The parameters as a table of values; of two with one name, the later one counts.
Values valuesOf(const std::vector<Parameter>& parameters);

} // namespace TarvikOrbChart

TARVIK_ENUM_NAMES(TarvikOrbChart::Kind, TARVIK_ENUMERATE_ORB_CHART_KIND)
