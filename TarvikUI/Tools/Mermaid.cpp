/*
 * Reads flowchart text in Mermaid's notation into a diagram of nodes and edges. `parse` finds the
 * statements, inside the first fence if there is one, and hands each line to a `Reader`, which
 * gathers the direction, the nodes and the edges as it goes. Pieces of a line stay views into the
 * source until a node or edge is stored. The result is all or nothing: a text without a header,
 * over a size bound or not drawable gives no diagram.
 */
#include "TarvikUI/Tools/Mermaid.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Tools/IdIndex.hpp"
#include "TarvikUI/Tools/TrimmedText.hpp"

#include <algorithm>
#include <array>

namespace {

namespace text = tarvik::text;
using TarvikTrimmedText::trimmed;

constexpr std::string_view fence = "```";

bool startsWithAny(std::string_view line, std::initializer_list<std::string_view> prefixes)
{
    for (const std::string_view prefix : prefixes) {
        if (line.starts_with(prefix))
            return true;
    }
    return false;
}

bool isAscii(std::string_view text)
{
    // The cast matters where `char` is signed: bytes from 0x80 up would be negative and pass as
    // ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Letters, digits of any script, "_" and "-": what a bare id is made of.
bool isIdentifier(std::string_view candidate)
{
    if (candidate.empty())
        return false;
    // Plain ASCII is checked byte by byte, which spares splitting the text into graphemes.
    if (isAscii(candidate))
        return std::all_of(candidate.begin(), candidate.end(), [](char c) {
            return c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    for (const std::string_view character : text::graphemes(candidate)) {
        if (character != "_" && character != "-" && !text::isLetter(character) && !text::isNumber(character))
            return false;
    }
    return true;
}

// The first word of a statement, as a view into it. The statement is trimmed, so when every
// character holds white space the whole of it is what is left.
std::string_view bareId(std::string_view statement)
{
    if (isAscii(statement)) {
        // ASCII white space and line breaks: the space, and tab to carriage return.
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        const auto start = std::find_if_not(statement.begin(), statement.end(), blank);
        if (start == statement.end())
            return statement;
        const auto end = std::find_if(start, statement.end(), blank);
        return statement.substr(std::size_t(start - statement.begin()), std::size_t(end - start));
    }
    // `at` counts bytes while the loop steps by grapheme, so the cuts fall between whole
    // characters.
    std::size_t start = std::string_view::npos;
    std::size_t end = statement.size();
    std::size_t at = 0;
    for (const std::string_view character : text::graphemes(statement)) {
        const bool blank = text::holdsWhitespaceOrNewline(character);
        if (start == std::string_view::npos && !blank)
            start = at;
        else if (start != std::string_view::npos && blank) {
            end = at;
            break;
        }
        at += character.size();
    }
    if (start == std::string_view::npos)
        return statement;
    return statement.substr(start, end - start);
}

std::string replacingAll(std::string_view value, std::string_view fragment, std::string_view replacement)
{
    std::string result;
    std::size_t start = 0;
    // The search resumes after the fragment in the original text, so a replacement is not searched
    // again. The fragment must not be empty, or `start` would stand still and the loop would not
    // end.
    for (std::size_t at = value.find(fragment); at != std::string_view::npos; at = value.find(fragment, start)) {
        result.append(value.substr(start, at - start)).append(replacement);
        start = at + fragment.size();
    }
    return result.append(value.substr(start));
}

// A node statement's pieces as views into the text, so that a node mentioned again costs no copies.
struct NodeParts {
    // These views are good only while the text they were cut from lives, so `remember` and `node`
    // copy what they keep.
    std::string_view id;
    std::string_view rawLabel;
    TarvikDiagramNode::Shape shape = TarvikDiagramNode::Shape::box;
    // A bare id, which is its own label.
    bool bare = false;

    std::string label() const { return bare ? std::string(id) : TarvikMermaid::clean(rawLabel); }
};

std::optional<NodeParts> nodeParts(std::string_view statement)
{
    const std::string_view view = trimmed(statement);
    if (view.empty())
        return std::nullopt;
    struct Form {
        std::string_view opening;
        std::string_view closing;
        TarvikDiagramNode::Shape shape;
    };
    // The double parenthesis must come before the single one, which also matches it: "A((Start))"
    // would otherwise be a rounded node labelled "(Start)".
    static constexpr std::array<Form, 4> forms{{
        {"((", "))", TarvikDiagramNode::Shape::circle},
        {"[", "]", TarvikDiagramNode::Shape::box},
        {"(", ")", TarvikDiagramNode::Shape::rounded},
        {"{", "}", TarvikDiagramNode::Shape::decision},
    }};
    for (const Form& form : forms) {
        // The first opening and the last closing are used, so a label may hold the same brackets:
        // "A[x [1]]" gives "x [1]".
        const std::size_t open = view.find(form.opening);
        const std::size_t close = view.rfind(form.closing);
        // A closing mark that starts before the opening one ends is refused, which also keeps the
        // label's length below from wrapping around.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open + form.opening.size())
            continue;
        const std::string_view id = trimmed(view.substr(0, open));
        // Brackets with nothing before them have no id to store, so the form is passed over.
        if (id.empty())
            continue;
        const std::size_t labelStart = open + form.opening.size();
        return NodeParts{id, view.substr(labelStart, close - labelStart), form.shape, false};
    }
    // Without brackets the first word alone is the id, and the words after it are ignored.
    const std::string_view id = bareId(view);
    if (!isIdentifier(id))
        return std::nullopt;
    return NodeParts{id, id, TarvikDiagramNode::Shape::box, true};
}

// The statement lines of `body`, one call each, without gathering them.
template <class Each>
void eachLine(std::string_view body, const Each& each)
{
    std::size_t start = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\n' && body[at] != '\r')
            continue;
        each(body.substr(start, at - start));
        // A carriage return and line feed together count as one break, so "a\r\nb" gives two lines
        // and not three.
        if (body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    // What follows the last break is handed over too, even when empty, so an empty body still
    // gives one line.
    each(body.substr(start));
}

// The first fenced block's body, or the whole text without a fence.
std::string_view statementBody(std::string_view source)
{
    const std::size_t open = source.find(fence);
    if (open == std::string_view::npos)
        return source;
    // The opening fence's info word ("mermaid") is not part of the body.
    const std::size_t lineEnd = source.find_first_of("\r\n", open + fence.size());
    // The body starts at the line break itself, so its first line is empty and `read` skips it. A
    // fence with no line after it gives an empty body, and one that is not closed runs to the end
    // of the text.
    std::string_view body = lineEnd == std::string_view::npos ? std::string_view() : source.substr(lineEnd);
    if (const std::size_t close = body.find(fence); close != std::string_view::npos)
        body = body.substr(0, close);
    return body;
}

struct Reader {
    TarvikDiagram::Direction direction = TarvikDiagram::Direction::topDown;
    bool sawHeader = false;
    // In the order the text first mentions them, found by id through the index.
    std::vector<TarvikDiagramNode> nodes;
    // It holds positions, not pointers, because `nodes` may move its elements as it grows. Nodes
    // are only appended and their ids stay unchanged while lines are read, so the stored positions
    // keep naming the same keys.
    TarvikIdIndex index;
    std::vector<TarvikDiagramEdge> edges;

    std::string_view idAt(std::size_t position) const { return nodes[position].id; }

    // A label that only repeats the id stands in until a statement gives a real one.
    void remember(const NodeParts& parts)
    {
        const auto keyAt = [this](std::size_t position) { return idAt(position); };
        const std::size_t found = index.find(parts.id, keyAt);
        if (found == TarvikIdIndex::npos) {
            // The node is appended first, so that the position handed to the index already has its
            // id behind it.
            nodes.push_back({std::string(parts.id), parts.label(), parts.shape});
            index.insert(parts.id, nodes.size() - 1, keyAt);
            return;
        }
        TarvikDiagramNode& stored = nodes[found];
        // After "A --> B" the label of B is just "B", so a later "B[Done]" supplies both label and
        // shape. A further "B{Other}" changes nothing, since the first real label stays.
        const bool placeholder = stored.label.empty() || stored.label == stored.id;
        if (!placeholder || parts.bare)
            return;
        // The label is built only once it may be needed, so repeated mentions of a finished node
        // cost no cleaning.
        std::string label = parts.label();
        if (!label.empty() && label != parts.id) {
            stored.label = std::move(label);
            stored.shape = parts.shape;
        }
    }

    // True when the line was an edge statement.
    bool readEdge(std::string_view line)
    {
        // The operators are tried in this order, not by their place in the line. "->" comes last
        // because it is also the tail of "-->": splitting "A-->B" there would leave "A-", which
        // passes as an id.
        static constexpr std::array<std::string_view, 7> operators{"-->", "---", "-.->", "==>", "--o", "--x", "->"};
        for (const std::string_view op : operators) {
            const std::size_t at = line.find(op);
            if (at == std::string_view::npos)
                continue;
            const std::string_view left = line.substr(0, at);
            const std::string_view rest = trimmed(line.substr(at + op.size()));
            std::string_view label;
            std::string_view right = rest;
            // In "A -->|yes| B" the rest is "|yes| B", which splits into the label "yes" and the
            // right side "B".
            if (rest.starts_with('|')) {
                const std::size_t close = rest.find('|', 1);
                if (close != std::string_view::npos) {
                    label = trimmed(rest.substr(1, close - 1));
                    right = trimmed(rest.substr(close + 1));
                }
            }
            // Both sides are read before either is stored, so a line with one unreadable side adds
            // nothing here.
            const auto from = nodeParts(left);
            const auto to = nodeParts(right);
            if (!from || !to)
                return false;
            remember(*from);
            remember(*to);
            // The edge names its nodes by copied ids, and repeated statements add an edge each
            // time.
            edges.push_back({std::string(from->id), std::string(to->id),
                             label.empty() ? std::nullopt : std::optional<std::string>(label)});
            return true;
        }
        return false;
    }

    void read(std::string_view raw)
    {
        // The order of the tests below matters: comments, then the header, then ignored keywords,
        // then edges, and single nodes last.
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.starts_with("%%"))
            return;
        // The words looked for are at most ten letters long, so an ASCII line, whose lowered
        // prefix is the prefix of its lowered whole, is lowered only that far.
        const bool ascii = isAscii(line);
        std::string lower = text::lowercased(ascii ? line.substr(0, 10) : line);
        if (startsWithAny(lower, {"flowchart", "graph"})) {
            // The first ten characters of "flowchart LR" end at the space, so the direction needs
            // the whole line lowered.
            if (ascii)
                lower = text::lowercased(line);
            sawHeader = true;
            // The space before the letters keeps them from matching inside a word. Both horizontal
            // directions give `leftRight`; anything else gives `topDown`. A later header replaces
            // the direction of an earlier one.
            const bool across = lower.find(" lr") != std::string::npos || lower.find(" rl") != std::string::npos;
            direction = across ? TarvikDiagram::Direction::leftRight : TarvikDiagram::Direction::topDown;
            return;
        }
        // The trailing spaces let ids such as "classroom" through, and "end" must be the whole
        // line so that "endpoint" remains a node. Only the subgraph's own lines are skipped;
        // statements between them are read as usual.
        if (startsWithAny(lower, {"style ", "classdef ", "class ", "click ", "subgraph"}) || lower == "end")
            return;
        // Edges must be tried first, because `nodeParts` would take "A --> B" for the bare node A.
        if (readEdge(line))
            return;
        // A statement such as "A[]" adds no node by itself, though as a side of an edge it does,
        // with its empty label open to a later one.
        if (const auto parts = nodeParts(line); parts && !parts->label().empty())
            remember(*parts);
    }
};

} // namespace

namespace TarvikMermaid {

std::vector<std::string_view> lines(std::string_view source)
{
    std::vector<std::string_view> result;
    // The lines are views into `source`, so the caller must keep that text alive.
    eachLine(statementBody(source), [&](std::string_view line) { result.push_back(line); });
    return result;
}

std::optional<TarvikDiagramNode> node(std::string_view statement)
{
    const auto parts = nodeParts(statement);
    if (!parts)
        return std::nullopt;
    return TarvikDiagramNode{std::string(parts->id), parts->label(), parts->shape};
}

std::string clean(std::string_view raw)
{
    std::string label(trimmed(raw));
    // The length test keeps a lone quote from serving as its own partner. Double quotes go first,
    // so a single-quoted text inside double quotes loses both pairs.
    for (const char quote : {'"', '\''}) {
        if (label.size() > 1 && label.front() == quote && label.back() == quote)
            label = label.substr(1, label.size() - 2);
    }
    // Line breaks become spaces, so "one<br/>two" reads "one two". The last trim removes spaces
    // that the quotes had enclosed or that a break left at either end.
    if (label.find("<br") != std::string::npos) {
        label = replacingAll(label, "<br/>", " ");
        label = replacingAll(label, "<br>", " ");
    }
    return std::string(trimmed(label));
}

std::optional<TarvikDiagram> parse(std::string_view source)
{
    // The length is checked before any scan, so the work is bounded by `maximumBytes`.
    if (source.size() > maximumBytes)
        return std::nullopt;
    const std::string_view body = statementBody(source);
    std::size_t statements = 0;
    // This first pass only counts lines, to reserve room for the edges in one step. The extra
    // place is for the edge that passes the bound, since the check comes after a line is read.
    eachLine(body, [&](std::string_view) { ++statements; });
    Reader reader;
    // A line holds one edge at most, and the bound caps what is kept for a hostile text.
    reader.edges.reserve(std::min(statements, maximumEdges + 1));
    bool oversized = false;
    eachLine(body, [&](std::string_view line) {
        // `eachLine` cannot be stopped, so once a bound is passed the remaining lines are skipped
        // here.
        if (oversized)
            return;
        reader.read(line);
        oversized = reader.nodes.size() > maximumNodes || reader.edges.size() > maximumEdges;
    });
    // A chart over the bounds is refused whole instead of being cut, so no partial diagram is
    // returned.
    if (oversized || !reader.sawHeader)
        return std::nullopt;
    // The index looks up keys in `nodes`, so the reader must not read further lines after this
    // move.
    TarvikDiagram diagram{reader.direction, std::move(reader.nodes), std::move(reader.edges)};
    if (!diagram.isDrawable())
        return std::nullopt;
    return diagram;
}

} // namespace TarvikMermaid
