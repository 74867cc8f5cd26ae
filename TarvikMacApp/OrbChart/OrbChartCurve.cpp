/*
 * Turns the text of a function of x into postfix steps and evaluates them on a stack of doubles.
 * Compiling strips spaces, splits the text into graphemes and hands numbers, words and signs to
 * the compiler, whose closing pass refuses steps that would not leave exactly one value. For
 * evaluation the steps are first bound to a table of parameter values, so names are looked up once
 * and the bound program can run for many x with one reused stack. Malformed text is thrown as a
 * Problem, while a missing value comes back as an empty optional.
 */
#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"

#include "TarvikMacApp/OrbChart/ChartNumber.hpp"
#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace TarvikOrbChart {
namespace {

using Function = std::optional<double> (*)(double);

// An empty result means the function has no value there, which ends that evaluation. NaN, as from
// asin(2), is passed on instead.
struct CurveFunction {
    std::string_view name;
    Function function;
};

// The evaluator's table, in the order of `Curve::known`.
constexpr std::array<CurveFunction, 17> curveFunctions{{
    {"sin", [](double value) -> std::optional<double> { return std::sin(value); }},
    {"cos", [](double value) -> std::optional<double> { return std::cos(value); }},
    {"tan", [](double value) -> std::optional<double> { return std::tan(value); }},
    {"asin", [](double value) -> std::optional<double> { return std::asin(value); }},
    {"acos", [](double value) -> std::optional<double> { return std::acos(value); }},
    {"atan", [](double value) -> std::optional<double> { return std::atan(value); }},
    {"sinh", [](double value) -> std::optional<double> { return std::sinh(value); }},
    {"cosh", [](double value) -> std::optional<double> { return std::cosh(value); }},
    {"tanh", [](double value) -> std::optional<double> { return std::tanh(value); }},
    {"exp", [](double value) -> std::optional<double> { return std::exp(value); }},
    {"ln",
     [](double value) -> std::optional<double> {
         // The negated comparison turns NaN away along with zero and negatives; testing value <= 0
         // would let NaN through.
         if (!(value > 0))
             return std::nullopt;
         return std::log(value);
     }},
    {"log",
     [](double value) -> std::optional<double> {
         if (!(value > 0))
             return std::nullopt;
         return std::log10(value);
     }},
    {"sqrt",
     [](double value) -> std::optional<double> {
         // Zero is allowed here, unlike for the logarithms, and NaN still fails the test.
         if (!(value >= 0))
             return std::nullopt;
         return std::sqrt(value);
     }},
    {"abs", [](double value) -> std::optional<double> { return std::fabs(value); }},
    {"floor", [](double value) -> std::optional<double> { return std::floor(value); }},
    {"ceil", [](double value) -> std::optional<double> { return std::ceil(value); }},
    {"round", [](double value) -> std::optional<double> { return std::round(value); }},
}};

// Gives null for an unknown name, which is how readWord tells functions from variables. The match
// is exact, so callers pass lower case.
Function curveFunctionNamed(std::string_view name)
{
    for (const auto& entry : curveFunctions)
        if (entry.name == name)
            return entry.function;
    return nullptr;
}

// What waits on the operator stack while an expression is read.
struct CurveOpenBracket {};
// A leading minus, kept as its own type so that pops() can rank it above * and /, although it ends
// up as an ordinary subtraction.
struct CurveNegation {};
struct CurveOperator {
    char op;
};
struct CurveFunctionName {
    std::string name;
};
using CurveStackEntry = std::variant<CurveOpenBracket, CurveNegation, CurveOperator, CurveFunctionName>;

// Decodes only the first code point, so a letter with combining accents is classed by the letter.
// The text must not be empty, because U8_NEXT reads a byte before it looks at the length.
char32_t curveFirstCodePoint(std::string_view character)
{
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), codePoint);
    // U8_NEXT reports ill-formed UTF-8 as a negative value. The replacement character is neither
    // numeric nor alphabetic, so such input is refused in readSign.
    return codePoint < 0 ? 0xFFFD : static_cast<char32_t>(codePoint);
}

// Accepts whatever Unicode gives a numeric type, not only 0 to 9, so a run may still fail to read
// as a number. Exponents are not part of a run: 2e3 comes apart into 2, the constant e and 3,
// which checkComplete refuses.
bool curveStartsNumber(std::string_view character)
{
    return character == "." ||
           u_getIntPropertyValue(static_cast<UChar32>(curveFirstCodePoint(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool curveIsLetter(std::string_view character)
{
    return u_isUAlphabetic(static_cast<UChar32>(curveFirstCodePoint(character)));
}

std::string curveQuoted(std::string_view text)
{
    return "\u201C" + std::string(text) + "\u201D";
}

// Reads an expression into postfix steps by the shunting-yard method: operands go to the output at
// once, operators, brackets and function names wait on a stack until what follows places them.
class CurveCompiler {
public:
    using Step = Curve::Step;
    using Characters = std::vector<std::string_view>;

    // A run of digits at `index`, read as one number.
    void readNumber(const Characters& characters, std::size_t& index)
    {
        std::string run;
        while (index < characters.size() && curveStartsNumber(characters[index]))
            run += characters[index++];
        const std::optional<double> value = tarvik::readWholeNumber(run);
        if (!value)
            throw Problem(curveQuoted(run) + " is not a number.");
        m_output.push_back(Step::constant(*value));
        m_operandExpected = false;
    }

    // A run of letters at `index`: x, a constant, a function or another variable.
    void readWord(const Characters& characters, std::size_t& index)
    {
        std::string word;
        while (index < characters.size() && curveIsLetter(characters[index]))
            word += characters[index++];
        // Known words match in any case, so X is x, while other words keep theirs: a and A are two
        // parameters. A parameter called e is never looked up, as the constant wins.
        const std::string lower = tarvik::text::lowercased(word);
        if (lower == "x") {
            m_output.push_back(Step::variableNamed("x"));
        } else if (lower == "pi") {
            m_output.push_back(Step::constant(std::numbers::pi));
        } else if (lower == "e") {
            m_output.push_back(Step::constant(std::numbers::e));
        } else if (curveFunctionNamed(lower)) {
            m_stack.emplace_back(CurveFunctionName{lower});
            // An argument has to follow, so a minus right after the name, as in sin-x, is read as
            // a negation.
            m_operandExpected = true;
            return;
        } else {
            m_output.push_back(Step::variableNamed(word));
        }
        m_operandExpected = false;
    }

    // One character that is not part of a number or a word.
    void readSign(std::string_view character)
    {
        if (character == "(") {
            m_stack.emplace_back(CurveOpenBracket{});
            m_operandExpected = true;
        } else if (character == ")") {
            closeBracket();
        } else if (character.size() == 1 &&
                   std::string_view("+-*/^").find(character.front()) != std::string_view::npos) {
            readOperator(character.front());
        } else {
            // Tabs and signs such as × end up here, since only the plain space is stripped and
            // only one-byte operators are accepted.
            throw Problem(curveQuoted(character) + " does not belong in an expression.");
        }
    }

    // The steps, once the whole text was read and what waits was placed.
    std::vector<Step> finish()
    {
        // What still waits goes out from the top down, so tighter operators come first: for 1+2*3
        // the output 1 2 3 gets * and then +.
        while (!m_stack.empty()) {
            if (std::holds_alternative<CurveOpenBracket>(m_stack.back()))
                throw Problem("That expression is missing a closing bracket.");
            popTop();
        }
        // Empty text and a bare pair of brackets both produce no steps.
        if (m_output.empty())
            throw Problem("That expression is empty.");
        checkComplete();
        return std::move(m_output);
    }

private:
    // Moves the top entry to the output as a step. An open bracket would vanish without one, so
    // callers test for it first.
    void popTop()
    {
        const CurveStackEntry& entry = m_stack.back();
        if (const auto* op = std::get_if<CurveOperator>(&entry))
            m_output.push_back(Step::operation(std::string(1, op->op)));
        else if (std::holds_alternative<CurveNegation>(entry))
            m_output.push_back(Step::operation("-"));
        else if (const auto* function = std::get_if<CurveFunctionName>(&entry))
            m_output.push_back(Step::call(function->name));
        m_stack.pop_back();
    }

    void closeBracket()
    {
        while (!m_stack.empty() && !std::holds_alternative<CurveOpenBracket>(m_stack.back()))
            popTop();
        if (m_stack.empty())
            throw Problem("That expression has a bracket too many.");
        m_stack.pop_back();
        // A function in front of the bracket takes its argument now. Left waiting, it would stay
        // below a following ^, which pops nothing, and sin(x)^2 would become sin(x^2).
        if (!m_stack.empty() && std::holds_alternative<CurveFunctionName>(m_stack.back()))
            popTop();
        m_operandExpected = false;
    }

    // Whether an incoming operator takes the entry on top of the stack off it first.
    static bool pops(char incoming, const CurveStackEntry& top)
    {
        // A bracket shields what lies below it until it is closed. Since ^ takes nothing off,
        // powers group from the right: 2^3^2 is 2^9, or 512.
        if (std::holds_alternative<CurveOpenBracket>(top) || incoming == '^')
            return false;
        // Plus and minus bind loosest, so everything down to the nearest bracket goes first, and
        // 8-3-2 comes out as (8-3)-2, or 3.
        if (incoming == '+' || incoming == '-')
            return true;
        if (const auto* op = std::get_if<CurveOperator>(&top))
            return op->op == '*' || op->op == '/' || op->op == '^';
        // Negation and waiting functions go before * and /, so -2*3 is (0-2)*3.
        return true;
    }

    void readOperator(char incoming)
    {
        if (incoming == '-' && m_operandExpected) {
            // 0 − operand, with the minus kept apart so that it binds tighter than * and /.
            m_output.push_back(Step::constant(0));
            // m_operandExpected stays true, so --x nests as 0-(0-x). As ^ does not pop the
            // negation, -x^2 becomes 0 x 2 ^ -, which is -9 at x = 3.
            m_stack.emplace_back(CurveNegation{});
            return;
        }
        while (!m_stack.empty() && pops(incoming, m_stack.back()))
            popTop();
        m_stack.emplace_back(CurveOperator{incoming});
        m_operandExpected = true;
    }

    // Every operation finds its operands, and one value is left.
    void checkComplete() const
    {
        // Tracks how many values the stack would hold, without computing them: an operation turns
        // two into one, a call one into one. The text x+ fails at its operation, and 2x, with no
        // operator between its operands, fails at the end with a depth of 2.
        std::size_t depth = 0;
        for (const Step& step : m_output) {
            switch (step.kind) {
            case Step::Kind::number:
            case Step::Kind::variable: ++depth; break;
            case Step::Kind::operation:
                if (depth < 2)
                    throw Problem("That expression is incomplete.");
                --depth;
                break;
            case Step::Kind::call:
                if (depth < 1)
                    throw Problem("That expression is incomplete.");
                break;
            }
        }
        if (depth != 1)
            throw Problem("That expression is incomplete.");
    }

    std::vector<Step> m_output;
    std::vector<CurveStackEntry> m_stack;
    // True at the start and after an opening bracket, an operator or a function name; it decides
    // whether a minus negates or subtracts.
    bool m_operandExpected = true;
};

// Reads the text into postfix steps; the first problem met is thrown.
std::vector<Curve::Step> compileCurve(std::string_view source)
{
    std::string text(source);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // These are views rather than copies, so text has to stay alive and unchanged until compiling
    // ends.
    const std::vector<std::string_view> characters = tarvik::text::graphemes(text);
    CurveCompiler compiler;
    for (std::size_t index = 0; index < characters.size();) {
        const std::string_view character = characters[index];
        if (curveStartsNumber(character)) {
            // Both readers move index past at least the character just tested, so the loop always
            // advances.
            compiler.readNumber(characters, index);
        } else if (curveIsLetter(character)) {
            compiler.readWord(characters, index);
        } else {
            ++index;
            compiler.readSign(character);
        }
    }
    return compiler.finish();
}

} // namespace

// Taken from the evaluator's table, so both lists share one order. Adding a function means raising
// the count wherever 17 stands, in the header too.
const std::array<std::string_view, 17> Curve::known = [] {
    std::array<std::string_view, 17> names{};
    std::transform(curveFunctions.begin(), curveFunctions.end(), names.begin(),
                   [](const CurveFunction& entry) { return entry.name; });
    return names;
}();

Curve::Curve(std::string_view text)
{
    // Measured in bytes, before spaces are stripped.
    if (text.size() > maximumLength)
        throw Problem("That expression is too long.");
    m_steps = compileCurve(text);
    for (const Step& step : m_steps)
        if (step.kind == Step::Kind::variable && step.text != "x")
            m_parameters.insert(step.text);
}

// Copies each parameter's value into its instruction, so the program no longer depends on the
// table. An entry called x is ignored, since x is the position, and a single missing name voids
// the whole program.
std::optional<std::vector<Curve::Instruction>> Curve::resolved(const Values& values) const
{
    std::vector<Instruction> program;
    program.reserve(m_steps.size());
    for (const Step& step : m_steps) {
        Instruction instruction{.kind = step.kind, .number = step.number};
        switch (step.kind) {
        case Step::Kind::number: break;
        case Step::Kind::variable:
            if (step.text == "x") {
                instruction.isPosition = true;
            } else {
                const auto found = values.find(step.text);
                if (found == values.end())
                    return std::nullopt;
                instruction.number = found->second;
            }
            break;
        case Step::Kind::operation: instruction.op = step.text.front(); break;
        // Not null for compiled steps, as readWord makes a call only from a name found in the same
        // table; run() relies on this.
        case Step::Kind::call: instruction.function = curveFunctionNamed(step.text); break;
        }
        program.push_back(instruction);
    }
    return program;
}

// The caller lends the stack so that repeated runs reuse its memory: clear() drops the values but
// keeps the capacity.
std::optional<double> Curve::run(const std::vector<Instruction>& program, double x, std::vector<double>& stack)
{
    stack.clear();
    for (const Instruction& instruction : program) {
        switch (instruction.kind) {
        case Step::Kind::number:
        case Step::Kind::variable: stack.push_back(instruction.isPosition ? x : instruction.number); break;
        case Step::Kind::operation: {
            if (stack.size() < 2)
                return std::nullopt;
            const double right = stack.back();
            stack.pop_back();
            double& left = stack.back();
            switch (instruction.op) {
            case '+': left += right; break;
            case '-': left -= right; break;
            case '*': left *= right; break;
            case '/':
                // Matches -0 as well, so a zero divisor gives no value rather than an infinity.
                if (right == 0)
                    return std::nullopt;
                left /= right;
                break;
            // Only ^ is left here. A negative base with a fractional exponent gives NaN, which is
            // passed on.
            default: left = std::pow(left, right); break;
            }
            break;
        }
        case Step::Kind::call: {
            if (stack.empty())
                return std::nullopt;
            const std::optional<double> result = instruction.function(stack.back());
            if (!result)
                return std::nullopt;
            stack.back() = *result;
            break;
        }
        }
    }
    if (stack.size() != 1)
        return std::nullopt;
    return stack.front();
}

// Binds the parameters again on each call, whereas sample() does so once for all its positions.
std::optional<double> Curve::value(double x, const Values& values) const
{
    const auto program = resolved(values);
    if (!program)
        return std::nullopt;
    std::vector<double> stack;
    stack.reserve(program->size());
    return run(*program, x, stack);
}

std::vector<Point> sample(const Curve& curve, double from, double to, const Values& values)
{
    constexpr int intervals = 200;
    std::vector<Point> points;
    const auto program = curve.resolved(values);
    if (!program)
        return points;
    std::vector<double> stack;
    stack.reserve(program->size());
    const double step = (to - from) / intervals;
    for (int index = 0; index <= intervals; ++index) {
        // Computed from the index instead of by repeated addition, so rounding errors do not build
        // up.
        const double x = from + step * index;
        const std::optional<double> value = Curve::run(*program, x, stack);
        // Other positions are left out: 1/x from -10 to 10 yields 200 points, losing x = 0 at
        // index 100. An empty result can therefore also mean that no position had a finite value.
        if (value && std::isfinite(*value))
            points.push_back({x, *value, std::nullopt});
    }
    return points;
}

} // namespace TarvikOrbChart
