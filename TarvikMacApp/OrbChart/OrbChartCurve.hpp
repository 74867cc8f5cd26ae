#pragma once

#include "TarvikMacApp/OrbChart/OrbChart.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace TarvikOrbChart {

// A function of x compiled once into postfix steps, then evaluated at as many positions as needed.
class Curve {
public:
    struct Step {
        enum class Kind { number, variable, operation, call };
        Kind kind = Kind::number;
        double number = 0;
        // The variable's name, the operator ("+", "-", "*", "/", "^") or the function's name.
        std::string text = {};

        static Step constant(double value) { return {Kind::number, value, {}}; }
        static Step variableNamed(std::string name) { return {Kind::variable, 0, std::move(name)}; }
        static Step operation(std::string op) { return {Kind::operation, 0, std::move(op)}; }
        static Step call(std::string function) { return {Kind::call, 0, std::move(function)}; }
        friend bool operator==(const Step&, const Step&) = default;
    };

    // The functions an expression may call, each with one argument, matched in lower case.
    static const std::array<std::string_view, 17> known;
    // Longer expressions are refused, so that no reply can make one chart arbitrarily slow.
    static constexpr std::size_t maximumLength = 4096;

    // Throws Problem.
    explicit Curve(std::string_view text);

    // Nothing where the curve has no value (division by zero, a logarithm of zero or less, a
    // missing parameter); NaN and infinities are returned as they come.
    std::optional<double> value(double x, const Values& values) const;

    const std::vector<Step>& steps() const { return m_steps; }
    // The names of the variables other than x.
    const std::set<std::string, std::less<>>& parameters() const { return m_parameters; }

    friend bool operator==(const Curve& first, const Curve& second) { return first.m_steps == second.m_steps; }

private:
    friend std::vector<Point> sample(const Curve&, double, double, const Values&);
    // A step resolved for evaluation: its function, or its parameter's value.
    struct Instruction {
        Step::Kind kind = Step::Kind::number;
        double number = 0;
        char op = 0;
        std::optional<double> (*function)(double) = nullptr;
        bool isPosition = false;
    };
    // Parameters looked up once for a run of evaluations; nothing when one is missing.
    std::optional<std::vector<Instruction>> resolved(const Values& values) const;
    static std::optional<double> run(const std::vector<Instruction>& program, double x, std::vector<double>& stack);

    std::vector<Step> m_steps;
    std::set<std::string, std::less<>> m_parameters;
};

// The curve's finite values at 201 evenly spaced positions from `from` to `to` (from < to).
std::vector<Point> sample(const Curve& curve, double from, double to, const Values& values);

} // namespace TarvikOrbChart
