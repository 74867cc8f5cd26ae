/*
 * Reads LaTeX formulas with one recursive reader and makes either of two results from it: a tree
 * of nodes or a one-line Unicode text. The reader is a template over a maker, so both results
 * follow the same grammar and only the maker decides what a fraction, script or root becomes. The
 * position among the text's characters only moves forward, and every nested group or argument is
 * counted. When a text is too long or too deep, the partial result is dropped and the callers fall
 * back to the text itself. The one-line form gets its operator spacing in a last pass, since the
 * reader drops the source's spaces.
 */
#include "TarvikMacApp/OrbChart/OrbFormula.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>

using Node = TarvikOrbFormula::Node;
using tarvik::text::isLetter;
using tarvik::text::isNumber;

// A row owns its children in reading order. It stands for a whole formula, a braced group or, when
// empty, a command that shows nothing.
Node Node::row(std::vector<Node> children)
{
    Node node;
    node.m_kind = Kind::row;
    node.m_children = std::move(children);
    return node;
}

Node Node::symbol(std::string text)
{
    Node node;
    node.m_kind = Kind::symbol;
    node.m_text = std::move(text);
    return node;
}

// Holds its text just as a symbol does, but the separate kind sets a command the reader does not
// know apart from text it understood.
Node Node::literal(std::string text)
{
    Node node;
    node.m_kind = Kind::literal;
    node.m_text = std::move(text);
    return node;
}

// Both parts become shared immutable nodes, so copying a fraction shares the trees below it. The
// accessors follow the slots unchecked, so look at the kind first: denominator() on a row would
// follow a null pointer.
Node Node::fraction(Node numerator, Node denominator)
{
    Node node;
    node.m_kind = Kind::fraction;
    node.m_first = std::make_shared<const Node>(std::move(numerator));
    node.m_second = std::make_shared<const Node>(std::move(denominator));
    return node;
}

// A null `above` or `below` means that script is absent. The base is always set, though it may be
// an empty symbol or row.
Node Node::script(Node base, std::shared_ptr<const Node> above, std::shared_ptr<const Node> below)
{
    Node node;
    node.m_kind = Kind::script;
    node.m_first = std::make_shared<const Node>(std::move(base));
    node.m_second = std::move(above);
    node.m_third = std::move(below);
    return node;
}

// The degree takes the slot that holds a fraction's denominator and a script's upper part; null
// means the root was written without one.
Node Node::root(Node radicand, std::shared_ptr<const Node> degree)
{
    Node node;
    node.m_kind = Kind::root;
    node.m_first = std::make_shared<const Node>(std::move(radicand));
    node.m_second = std::move(degree);
    return node;
}

namespace {

// Compares the trees pointed to, not the pointers: two absent parts are equal, and an absent part
// differs from a present one, even an empty one.
bool sameSlot(const std::shared_ptr<const Node>& left, const std::shared_ptr<const Node>& right)
{
    if (!left || !right)
        return !left && !right;
    return *left == *right;
}

} // namespace

// Fields a kind does not use keep their defaults, so comparing all of them is right for every
// kind. A field added to Node has to be added here too.
bool operator==(const Node& left, const Node& right)
{
    return left.m_kind == right.m_kind && left.m_text == right.m_text && left.m_children == right.m_children &&
           sameSlot(left.m_first, right.m_first) && sameSlot(left.m_second, right.m_second) &&
           sameSlot(left.m_third, right.m_third);
}

namespace {

// Keys are what follows the backslash, including single characters such as the comma. An empty
// value marks a known command that shows nothing, which differs from a missing key: \left
// vanishes, while an unknown name stays visible with its backslash.
const std::unordered_map<std::string_view, std::string_view>& formulaSymbols()
{
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"alpha", "α"},     {"beta", "β"},        {"gamma", "γ"},    {"delta", "δ"},    {"epsilon", "ε"},
        {"zeta", "ζ"},      {"eta", "η"},         {"theta", "θ"},    {"iota", "ι"},     {"kappa", "κ"},
        {"lambda", "λ"},    {"mu", "μ"},          {"nu", "ν"},       {"xi", "ξ"},       {"pi", "π"},
        {"rho", "ρ"},       {"sigma", "σ"},       {"tau", "τ"},      {"phi", "φ"},      {"chi", "χ"},
        {"psi", "ψ"},       {"omega", "ω"},       {"Gamma", "Γ"},    {"Delta", "Δ"},    {"Theta", "Θ"},
        {"Lambda", "Λ"},    {"Xi", "Ξ"},          {"Pi", "Π"},       {"Sigma", "Σ"},    {"Phi", "Φ"},
        {"Psi", "Ψ"},       {"Omega", "Ω"},       {"times", "×"},    {"cdot", "·"},     {"div", "÷"},
        {"pm", "±"},        {"mp", "∓"},          {"ldots", "…"},    {"cdots", "⋯"},    {"dots", "…"},
        {"left", ""},       {"right", ""},        {"quad", "  "},    {"leq", "≤"},      {"le", "≤"},
        {"geq", "≥"},       {"ge", "≥"},          {"neq", "≠"},      {"ne", "≠"},       {"approx", "≈"},
        {"equiv", "≡"},     {"sim", "∼"},         {"propto", "∝"},   {"to", "→"},       {"rightarrow", "→"},
        {"leftarrow", "←"}, {"Rightarrow", "⇒"},  {"infty", "∞"},    {"partial", "∂"},  {"nabla", "∇"},
        {"therefore", "∴"}, {"displaystyle", ""}, {"limits", ""},    {"qquad", "    "}, {"int", "∫"},
        {"iint", "∬"},      {"oint", "∮"},        {"sum", "∑"},      {"prod", "∏"},     {"in", "∈"},
        {"notin", "∉"},     {"subset", "⊂"},      {"subseteq", "⊆"}, {"cup", "∪"},      {"cap", "∩"},
        {"emptyset", "∅"},  {"forall", "∀"},      {"exists", "∃"},   {"angle", "∠"},    {"perp", "⊥"},
        {"parallel", "∥"},  {"prime", "′"},       {"!", ""},         {",", " "},        {";", " "},
    };
    return table;
}

// These commands read as their bare name, so \sin gives "sin" instead of the literal "\sin".
const std::unordered_set<std::string_view>& formulaFunctions()
{
    static const std::unordered_set<std::string_view> names{
        "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh",
        "log", "ln",  "lg",  "exp", "lim", "max", "min",    "det",    "dim",    "gcd",  "mod",  "deg",
    };
    return names;
}

// scriptPart uses these forms only if every character of a script has one, so a new key also
// changes how longer scripts containing that character are written.
const std::unordered_map<std::string_view, std::string_view>& formulaSuperscripts()
{
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"0", "⁰"}, {"1", "¹"}, {"2", "²"}, {"3", "³"}, {"4", "⁴"}, {"5", "⁵"}, {"6", "⁶"}, {"7", "⁷"},
        {"8", "⁸"}, {"9", "⁹"}, {"+", "⁺"}, {"-", "⁻"}, {"n", "ⁿ"}, {"i", "ⁱ"}, {"(", "⁽"}, {")", "⁾"},
    };
    return table;
}

const std::unordered_map<std::string_view, std::string_view>& formulaSubscripts()
{
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"0", "₀"}, {"1", "₁"}, {"2", "₂"}, {"3", "₃"}, {"4", "₄"}, {"5", "₅"}, {"6", "₆"}, {"7", "₇"},
        {"8", "₈"}, {"9", "₉"}, {"+", "₊"}, {"-", "₋"}, {"n", "ₙ"}, {"i", "ᵢ"}, {"(", "₍"}, {")", "₎"},
    };
    return table;
}

// The reader of one formula: its user-perceived characters and a position among them. What it
// reads, `Make` makes: the tree, or the one-line text straight away without one.
template <class Make>
class FormulaReader {
public:
    using Item = typename Make::Item;
    using Row = typename Make::Row;

    // The characters are views into `text`, which must outlive the reader.
    explicit FormulaReader(std::string_view text) : m_characters(tarvik::text::graphemes(text)) {}

    // Stays true once set; whatever was read is then incomplete and has to be thrown away.
    bool tooDeep() const { return m_tooDeep; }

    // Reads items up to `terminator`, or to the end of the text when there is none or it never
    // comes. The terminator itself is left for the caller to step over, because only the caller
    // can tell a closed group from an unclosed one.
    Row readRow(std::optional<char> terminator)
    {
        Row row;
        // A refused level has been counted as well, so it is left like any other.
        if (!enter()) {
            leave();
            return row;
        }
        while (m_position < m_characters.size()) {
            const std::size_t next = firstNonSpace();
            if (next < m_characters.size()) {
                if (terminator && is(m_characters[next], *terminator)) {
                    m_position = next;
                    break;
                }
                // A closing brace that no group opened is dropped, so "a}b" reads as "ab". Within
                // a group this brace is the terminator and never gets here.
                if (!terminator && is(m_characters[next], '}')) {
                    m_position = next + 1;
                    continue;
                }
            }
            Item item = readOne();
            // Scripts belong to what was just read; a later one of the same kind replaces an earlier.
            std::optional<Item> above;
            std::optional<Item> below;
            bool scripted = false;
            // A script has to follow its base directly. In "x_i^2" both marks are collected for
            // the one base x, while in "x ^2" the space ends the item and "^" is then read as a
            // symbol.
            while (at('^') || at('_')) {
                const bool isAbove = at('^');
                ++m_position;
                (isAbove ? above : below) = readAtom();
                scripted = true;
            }
            Make::append(row, scripted ? Make::script(std::move(item), std::move(above), std::move(below))
                                       : std::move(item));
            // The result will be discarded, so reading the rest would be wasted work.
            if (m_tooDeep)
                break;
        }
        leave();
        return row;
    }

private:
    // Whether a character is the one byte `c`, compared without a call to compare strings.
    static bool is(std::string_view character, char c) { return character.size() == 1 && character[0] == c; }
    bool at(char c) const { return m_position < m_characters.size() && is(m_characters[m_position], c); }
    static bool isSpace(std::string_view character) { return is(character, ' ') || is(character, '\n'); }
    // Looks ahead without moving, so that readRow can see a terminator behind spaces before it
    // decides to read another item.
    std::size_t firstNonSpace() const
    {
        std::size_t index = m_position;
        while (index < m_characters.size() && isSpace(m_characters[index]))
            ++index;
        return index;
    }
    void skipSpaces() { m_position = firstNonSpace(); }

    // The outermost row takes one level, hence the 1 on top of the limit. A braced argument takes
    // two, one in readAtom and one in readRow: 32 nested \sqrt{…} reach level 65 and are read, and
    // a 33rd is too deep.
    bool enter()
    {
        if (++m_depth > TarvikOrbFormula::maximumNesting + 1)
            m_tooDeep = true;
        return !m_tooDeep;
    }
    void leave() { --m_depth; }

    // A group left open at the end of the text is accepted as if it were closed there.
    Item readGroup()
    {
        ++m_position;
        Item group = Make::row(readRow('}'));
        if (at('}'))
            ++m_position;
        return group;
    }

    // Reads the next item of a row and moves at least one character on unless the text has ended,
    // which is what lets the loop in readRow finish.
    Item readOne()
    {
        skipSpaces();
        // Only spaces were left; the empty symbol adds nothing visible.
        if (m_position >= m_characters.size())
            return Make::symbol("");
        if (at('\\'))
            return readCommand();
        if (at('{'))
            return readGroup();
        const std::string_view first = m_characters[m_position];
        // A run is all letters or all digits and becomes one item, so a script after it applies to
        // the whole run: "2xy^2" gives "2" and then "xy" with the script.
        if (isLetter(first) || isNumber(first)) {
            std::string run(first);
            bool previousIsNumber = isNumber(first);
            ++m_position;
            while (m_position < m_characters.size()) {
                const std::string_view character = m_characters[m_position];
                const bool letter = isLetter(character);
                const bool number = !letter && isNumber(character);
                if ((!letter && !number) || (letter && previousIsNumber) || (number && !previousIsNumber))
                    break;
                run += character;
                previousIsNumber = number;
                ++m_position;
            }
            return Make::symbol(std::move(run));
        }
        ++m_position;
        return Make::symbol(std::string(first));
    }

    // Reads the argument of a script or command: a group, a command or just one character. Unlike
    // readOne it takes no run, so "x^10" raises only the 1 and "\frac12" is one half. At the end
    // of the text the argument is empty.
    Item readAtom()
    {
        // Arguments without braces recurse through here and never reach readRow, as in
        // "\sqrt\sqrt\sqrt x", so they need a count of their own.
        if (!enter()) {
            leave();
            return Make::symbol("");
        }
        skipSpaces();
        Item atom = Make::symbol("");
        if (m_position >= m_characters.size())
            atom = Make::symbol("");
        else if (at('{'))
            atom = readGroup();
        else if (at('\\'))
            atom = readCommand();
        else
            atom = Make::symbol(std::string(m_characters[m_position++]));
        leave();
        return atom;
    }

    Item readCommand()
    {
        ++m_position;
        if (m_position >= m_characters.size())
            return Make::symbol("\\");
        // After a backslash a character that is no letter stands alone. It gives its table entry
        // or else itself, so "\{" shows a brace without opening a group.
        if (!isLetter(m_characters[m_position])) {
            const std::string_view character = m_characters[m_position++];
            const auto& symbols = formulaSymbols();
            const auto found = symbols.find(character);
            return Make::symbol(std::string(found == symbols.end() ? character : found->second));
        }
        // The name's letters lie one after another in the text, which it is looked at in.
        const char* const nameBegin = m_characters[m_position].data();
        // The name takes every letter that follows, so "\pi x" is the command pi and then x, while
        // "\pix" is one unknown command.
        while (m_position < m_characters.size() && isLetter(m_characters[m_position]))
            ++m_position;
        const std::string_view last = m_characters[m_position - 1];
        const std::string_view command(nameBegin, static_cast<std::size_t>(last.data() + last.size() - nameBegin));
        if (command == "frac" || command == "dfrac" || command == "tfrac") {
            // The two reads are separate statements because the order in which function arguments
            // are evaluated is unspecified, and the numerator has to be read first.
            Item numerator = readAtom();
            Item denominator = readAtom();
            return Make::fraction(std::move(numerator), std::move(denominator));
        }
        if (command == "sqrt") {
            skipSpaces();
            std::optional<Item> degree;
            if (at('[')) {
                ++m_position;
                // In "\sqrt[3]{x}" the degree is a row of its own, ended by the square bracket
                // instead of a brace.
                degree = Make::row(readRow(']'));
                if (at(']'))
                    ++m_position;
            }
            Item radicand = readAtom();
            return Make::root(std::move(radicand), std::move(degree));
        }
        // These leave no trace of their own in the result; only the argument is returned.
        if (command == "text" || command == "mathrm" || command == "operatorname" || command == "mathbf" ||
            command == "mathit")
            return readAtom();
        const auto& symbols = formulaSymbols();
        // A command that shows nothing becomes an empty row rather than an empty symbol, so in
        // "\left(" only the bracket is seen.
        if (const auto found = symbols.find(command); found != symbols.end())
            return found->second.empty() ? Make::row({}) : Make::symbol(std::string(found->second));
        if (formulaFunctions().contains(command))
            return Make::symbol(std::string(command));
        // The backslash is put back, so the reader of the reply sees the command as it was
        // written.
        return Make::literal("\\" + std::string(command));
    }

    std::vector<std::string_view> m_characters;
    std::size_t m_position = 0;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// The formula of a text, or nothing when it is longer or nests deeper than the reader goes.
template <class Make>
std::optional<typename Make::Item> readFormula(std::string_view text)
{
    // The limit counts bytes and is checked before the text is split into characters, so an
    // overlong text costs nothing more.
    if (text.size() > TarvikOrbFormula::maximumLength)
        return std::nullopt;
    FormulaReader<Make> reader(text);
    typename Make::Item formula = Make::row(reader.readRow(std::nullopt));
    // The depth is only known to be exceeded after reading, so the check has to follow readRow.
    if (reader.tooDeep())
        return std::nullopt;
    return formula;
}

// Turns a script or degree that was not written into the null pointer that Node uses for an absent
// part.
std::shared_ptr<const Node> slot(std::optional<Node> node)
{
    return node ? std::make_shared<const Node>(std::move(*node)) : nullptr;
}

// Reading into the tree a formula is drawn from.
struct TreeMaking {
    using Item = Node;
    using Row = std::vector<Node>;
    static Node symbol(std::string text) { return Node::symbol(std::move(text)); }
    static Node literal(std::string text) { return Node::literal(std::move(text)); }
    static void append(Row& row, Node node) { row.push_back(std::move(node)); }
    static Node row(Row children) { return Node::row(std::move(children)); }
    static Node fraction(Node numerator, Node denominator)
    {
        return Node::fraction(std::move(numerator), std::move(denominator));
    }
    static Node script(Node base, std::optional<Node> above, std::optional<Node> below)
    {
        return Node::script(std::move(base), slot(std::move(above)), slot(std::move(below)));
    }
    static Node root(Node radicand, std::optional<Node> degree)
    {
        return Node::root(std::move(radicand), slot(std::move(degree)));
    }
};

bool isLetterNumberOrFullStop(std::string_view character)
{
    return character == "." || isLetter(character) || isNumber(character);
}

// Leaves a denominator bare only when it is a number or a single character. Without brackets, 1
// over 2x would come out as "1/2x" and could be taken for half of x; it becomes "1/(2x)", while
// "1/10" stays. An empty denominator gives "()".
std::string wrapBottom(const std::string& bottom)
{
    const auto characters = tarvik::text::graphemes(bottom);
    bool numeric = !characters.empty();
    for (const std::string_view character : characters)
        numeric = numeric && (character == "." || isNumber(character));
    if (numeric || characters.size() == 1)
        return bottom;
    return "(" + bottom + ")";
}

// A script's part: mapped to script characters when every one has a form, else marked and bracketed.
std::string scriptPart(const std::string& text, const std::unordered_map<std::string_view, std::string_view>& forms,
                       std::string_view mark)
{
    if (text.empty())
        return {};
    const auto characters = tarvik::text::graphemes(text);
    std::string mapped;
    for (const std::string_view character : characters) {
        const auto found = forms.find(character);
        // One character without a form turns the whole script to the marked style, since a mix
        // would be unreadable: "10" maps to "¹⁰", but "2x" becomes "^(2x)" and a lone "x" becomes
        // "^x".
        if (found == forms.end()) {
            const std::string body = characters.size() >= 2 ? "(" + text + ")" : text;
            return std::string(mark) + body;
        }
        mapped += found->second;
    }
    return mapped;
}

// Reading straight into the one-line text, which needs no tree: the inline formulas of a reply are
// set in it at every drawing.
struct LineMaking {
    using Item = std::string;
    using Row = std::string;
    static std::string symbol(std::string text) { return text; }
    static std::string literal(std::string text) { return text; }
    static void append(Row& row, const std::string& text) { row += text; }
    static std::string row(Row joined) { return joined; }
    // The numerator is bracketed only if it holds something besides letters, digits and full
    // stops: "ab" stays as it is, and x+1 over 2 becomes "(x+1)/2".
    static std::string fraction(std::string top, const std::string& bottom)
    {
        for (const std::string_view character : tarvik::text::graphemes(top)) {
            if (!isLetterNumberOrFullStop(character)) {
                // The characters being looped over are views into the old `top`, so the loop has
                // to end right after this assignment.
                top = "(" + top + ")";
                break;
            }
        }
        return top + "/" + wrapBottom(bottom);
    }
    // The lower script is written first whichever order the source had, so "x^2_i" and "x_i^2"
    // both give "xᵢ²".
    static std::string script(std::string base, const std::optional<std::string>& above,
                              const std::optional<std::string>& below)
    {
        return base + scriptPart(below.value_or(""), formulaSubscripts(), "_") +
               scriptPart(above.value_or(""), formulaSuperscripts(), "^");
    }
    // A radicand of one character needs no brackets: "√x", but "√(x+1)". A degree is set before
    // the sign in ordinary characters, as in "3√x".
    static std::string root(const std::string& radicand, const std::optional<std::string>& degree)
    {
        const std::string prefix = degree.value_or("") + "√";
        return tarvik::text::graphemeCount(radicand) < 2 ? prefix + radicand : prefix + "(" + radicand + ")";
    }
};

bool isSpacedOperator(std::string_view character)
{
    // Few enough to compare one by one, which costs less than hashing each character; the
    // one-byte ones, met at nearly every character, by their byte.
    if (character.size() == 1)
        return std::string_view("=+<>-").find(character[0]) != std::string_view::npos;
    static constexpr std::string_view operators[] = {"×", "÷", "±", "≤", "≥", "≠", "≈", "−"};
    return std::find(std::begin(operators), std::end(operators), character) != std::end(operators);
}

} // namespace

// The result is a row in either case, also when the text could not be read and is its only symbol.
Node TarvikOrbFormula::parse(std::string_view text)
{
    if (auto formula = readFormula<TreeMaking>(text))
        return std::move(*formula);
    return Node::row({Node::symbol(std::string(text))});
}

std::string TarvikOrbFormula::inlineText(std::string_view text)
{
    if (auto formula = readFormula<LineMaking>(text))
        return spaced(*formula);
    return std::string(text);
}

// Puts spaces round an operator only when it stands between two operands, then thins out double
// spaces and trims the ends. "a+b" becomes "a + b", while the minus in "(-1)" has no left operand
// and stays tight.
std::string TarvikOrbFormula::spaced(std::string_view text)
{
    const auto characters = tarvik::text::graphemes(text);
    std::string result;
    // Spacing adds at most two bytes to an operator of at least one.
    result.reserve(text.size() * 3);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view character = characters[i];
        if (!isSpacedOperator(character)) {
            result += character;
            continue;
        }
        // Past either end of the text a space is assumed, which is no operand, so an operator at
        // the edge gets no spacing.
        const std::string_view before = i == 0 ? " " : characters[i - 1];
        const std::string_view after = i + 1 == characters.size() ? " " : characters[i + 1];
        const bool leftOperand = isLetter(before) || isNumber(before) || before == ")" || before == "²" ||
                                 before == "³";
        const bool rightOperand = isLetter(after) || isNumber(after) || after == "(" || after == "√";
        if (leftOperand && rightOperand) {
            if (result.empty() || result.back() != ' ')
                result += ' ';
            result += character;
            result += ' ';
        } else {
            result += character;
        }
    }
    std::string single;
    single.reserve(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        single += result[i];
        // Each pair of spaces becomes one, not each run: the two of \quad end as one and the four
        // of \qquad as two, so the wider gap stays wider.
        if (result[i] == ' ' && i + 1 < result.size() && result[i + 1] == ' ')
            ++i;
    }
    const std::string_view trimmed = tarvik::text::trimmingSpacesAndTabs(single);
    return trimmed.size() == single.size() ? single : std::string(trimmed);
}

// Writes the tree back as text without Unicode scripts. Fractions and radicands are bracketed
// whatever they hold, so one half is "(1)/(2)", and a lower script comes before an upper one.
std::string TarvikOrbFormula::plain(const Node& node)
{
    switch (node.kind()) {
    case Node::Kind::row: {
        std::string joined;
        for (const Node& child : node.children())
            joined += plain(child);
        return joined;
    }
    case Node::Kind::symbol:
    case Node::Kind::literal: return node.text();
    case Node::Kind::fraction: return "(" + plain(node.numerator()) + ")/(" + plain(node.denominator()) + ")";
    case Node::Kind::script:
        return plain(node.base()) + (node.below() ? "_" + plain(*node.below()) : "") +
               (node.above() ? "^" + plain(*node.above()) : "");
    case Node::Kind::root: return (node.degree() ? plain(*node.degree()) : "") + "√(" + plain(node.radicand()) + ")";
    }
    return {};
}
