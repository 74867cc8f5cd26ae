/*
 * Checks the path of a flowchart from text to screen: the Mermaid parser turns text into a diagram
 * of nodes and edges, the layout gives each node a rank and a frame, and the view draws and
 * scrolls the result. Parser cases compare short strings or whole nodes, and layout cases compare
 * exact frames that follow from fixed sizes and gaps. The view tests check edge anchors, the
 * height limit, scrolling on both axes and the building of nodes as they come into view. Layout
 * and view tests mostly build diagrams directly, so they do not depend on the parser.
 */
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/Tools/DiagramLayout.hpp"
#include "TarvikUI/Tools/DiagramView.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"
#include "tests/TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagram_tests {

using namespace tarvik::views;
using Shape = TarvikDiagramNode::Shape;
using Direction = TarvikDiagram::Direction;

// A box labelled with its own id is also what the parser makes for a node that has only been
// mentioned, so this doubles as the expected placeholder in parser tests.
TarvikDiagramNode box(const std::string& id)
{
    return {id, id, Shape::box};
}

// Nodes come only from ids and never from the links, so a case can hold an edge to a node that
// does not exist.
TarvikDiagram chart(std::vector<std::string> ids, std::vector<std::pair<std::string, std::string>> links,
                    Direction direction = Direction::topDown)
{
    TarvikDiagram diagram{direction, {}, {}};
    for (const auto& id : ids)
        diagram.nodes.push_back(box(id));
    for (const auto& [from, to] : links)
        diagram.edges.push_back({from, to});
    return diagram;
}

// Writes the edges, a colon and then the node ids, both in stored order. A labelled edge from A to
// B followed by one from A to C gives "A>B|yes A>C : A B C". Text that gives no diagram becomes
// "absent", which sets it apart from a diagram with empty lists.
std::string edgesOf(const std::optional<TarvikDiagram>& diagram)
{
    if (!diagram)
        return "absent";
    std::string out;
    for (const auto& edge : diagram->edges)
        out += edge.from + ">" + edge.to + (edge.label ? "|" + *edge.label : "") + " ";
    out += ":";
    for (const auto& node : diagram->nodes)
        out += " " + node.id;
    return out;
}

TEST(Mermaid, ReadsEdgeStatementsLikeTheFlowchartsToolsWrite)
{
    // If there is a fenced block, its header must be inside it. A header takes up its whole line,
    // so an edge after a semicolon there is not read, and "graphics" passes as a header because it
    // begins with "graph". One line gives at most one edge, between the first node on each side:
    // "A & B --> C" gives A>C. Repeated edges are kept. When a side is not a readable node, as
    // with "B;", the edge is dropped.
    const struct {
        const char* lines;
        const char* read; // edges, then the node ids in order
    } cases[] = {
        {"graph TD\nA-->B", "A>B : A B"},
        {"Some prose\n```mermaid\ngraph TD\nA-->B\n```\nmore prose", "A>B : A B"},
        {"graph TD\n```mermaid\nA-->B\n```", "absent"},
        {"A-->B", "absent"},
        {"graphics --> B\nA --> B", "A>B : A B"},
        {"graph TD; A-->B", "absent"},
        {"graph TD\nA --> A", "absent"},
        {"graph TD\nA\nB", "absent"},
        {"graph TD\nA --- B\nA -.-> B\nA ==> B\nA --o B\nA --x B\nA -> B\nA ---> B\nA <--> B",
         "A>B A>B A>B A>B A>B A>B A>B A>B : A B"},
        {"graph TD\nA -.-> B --> C", "A>C : A C"},
        {"graph TD\nA -->|yes| B\nA -->|| C\nA -->|yes D", "A>B|yes A>C : A B C"},
        {"graph TD\nA -- yes --> B", "A>B : A B"},
        {"graph TD\nA --> B --> C\nA & B --> C", "A>B A>C : A B C"},
        {"graph TD\nA --> B;\nA-->B;\nA --> C", "A>C : A C"},
        {"graph TD\nA:::hot --> B\nA --> C", "A>C : A C"},
        {"graph TD\nC --> D\nA --> C", "C>D A>C : C D A"},
        {"graph TD\n%% A --> B\nstyle A fill:blue\nclassDef hot fill:red\nclass A hot\nclick A call cb()\n"
         "subgraph One\nend\nA --> C",
         "A>C : A C"},
        {"graph TD\nsubgraph One\ndirection LR\nA --> B\nend", "A>B : direction A B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(edgesOf(TarvikMermaid::parse(c.lines)), c.read);
    }
}

TEST(Mermaid, ReadsDirectionFromTheLastHeader)
{
    // LR and RL both lay out from left to right, and the other directions run top-down. Letter
    // case does not matter, but a tab instead of a space leaves the default, top-down. With two
    // headers the later one decides.
    const struct {
        const char* header;
        Direction direction;
    } cases[] = {
        {"flowchart LR", Direction::leftRight}, {"graph RL", Direction::leftRight},
        {"Graph lr", Direction::leftRight},     {"graph TB", Direction::topDown},
        {"graph BT", Direction::topDown},       {"flowchart TD", Direction::topDown},
        {"graph\tLR", Direction::topDown},      {"graph LR\ngraph TD", Direction::topDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The added edge is needed because a header alone would give no diagram whose direction
        // could be read.
        const auto diagram = TarvikMermaid::parse(std::string(c.header) + "\nA --> B");
        ASSERT_TRUE(diagram);
        EXPECT_EQ(diagram->direction, c.direction);
    }
}

TEST(Mermaid, ReadsNodeShapesAndCleansLabels)
{
    // Doubled round brackets make a circle only if both are closed; "A((x)" falls back to rounded
    // and keeps the extra bracket in its label. A third pair stays in the text, as in "(x)".
    // Quotes around a label are removed, double ones and then single ones inside them, and
    // line-break tags become spaces. An id without a label serves as its own label, and text
    // without an id is no node.
    const struct {
        const char* statement;
        std::optional<TarvikDiagramNode> node;
    } cases[] = {
        {"A[Start]", TarvikDiagramNode{"A", "Start", Shape::box}},
        {"B{Ok?}", TarvikDiagramNode{"B", "Ok?", Shape::decision}},
        {"A((Hub))", TarvikDiagramNode{"A", "Hub", Shape::circle}},
        {"A(Soft)", TarvikDiagramNode{"A", "Soft", Shape::rounded}},
        {"A(((x)))", TarvikDiagramNode{"A", "(x)", Shape::circle}},
        {"A{{Hex}}", TarvikDiagramNode{"A", "{Hex}", Shape::decision}},
        {"A[[Sub]]", TarvikDiagramNode{"A", "[Sub]", Shape::box}},
        {"A([Stadium])", TarvikDiagramNode{"A(", "Stadium", Shape::box}},
        {"A((x)", TarvikDiagramNode{"A", "(x", Shape::rounded}},
        {"A['Yes']", TarvikDiagramNode{"A", "Yes", Shape::box}},
        {"A[\"'Both'\"]", TarvikDiagramNode{"A", "Both", Shape::box}},
        {"A[one<br/>two<br>three]", TarvikDiagramNode{"A", "one two three", Shape::box}},
        {"A[]", TarvikDiagramNode{"A", "", Shape::box}},
        {"[Label]", std::nullopt},
        {"Ünïcode_٣-x rest", TarvikDiagramNode{"Ünïcode_٣-x", "Ünïcode_٣-x", Shape::box}},
        {"B;", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(TarvikMermaid::node(c.statement), c.node);
    }
}

TEST(Mermaid, AlaterLabelReplacesOnlyAPlaceholder)
{
    // A and B start as placeholders. A{Start} fills A in, so A[Other] and A[] no longer change it.
    // B(B) repeats the id and leaves even the shape as it was. C[] counts as unlabelled, so C[Go]
    // can still fill it in. The arrow inside the brackets of the last line is label text and
    // creates no node called "now".
    const auto diagram = TarvikMermaid::parse("graph TD\nA --> B\nA{Start}\nA[Other]\nB(B)\nC[] --> B\nC[Go]\nA[] "
                                              "--> D\nA[go --> now] --> B");
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->nodes, (std::vector<TarvikDiagramNode>{
                                  {"A", "Start", Shape::decision}, box("B"), {"C", "Go", Shape::box}, box("D")}));
    const auto dropped = TarvikMermaid::parse("graph TD\nA --> B\nX[]\nY[go --> now] --> B");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->nodes.back(), (TarvikDiagramNode{"Y", "go --> now", Shape::box}));
    EXPECT_EQ(dropped->nodes.size(), 3u) << "an empty-labelled node alone on its line is dropped";
}

TEST(Mermaid, WindowsAndOldMacLineEndsEndLines)
{
    // The fenced case also checks that the opening fence is recognised when its line ends with a
    // carriage return and a line feed.
    for (const char* text :
         {"graph LR\r\nA --> B\r\n", "graph LR\rA --> B\r", "```mermaid\r\ngraph LR\r\nA-->B\r\n```"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const auto diagram = TarvikMermaid::parse(text);
        ASSERT_TRUE(diagram);
        EXPECT_EQ(diagram->direction, Direction::leftRight);
        EXPECT_EQ(edgesOf(diagram), "A>B : A B");
    }
}

TEST(Mermaid, OversizedTextsGiveNoDiagram)
{
    // Node numbers wrap round at distinctNodes, so the two limits can be tested apart. 1,999 edges
    // over 2,000 numbers make an open chain that touches each node once, while 5,000 edges over
    // 100 numbers go round a small ring 50 times, which shows that repeated edges count towards
    // the limit.
    const auto chain = [](int edges, int distinctNodes) {
        std::string text = "graph TD\n";
        for (int i = 0; i < edges; ++i)
            text += "N" + std::to_string(i % distinctNodes) + " --> N" + std::to_string((i + 1) % distinctNodes) + "\n";
        return text;
    };
    EXPECT_TRUE(TarvikMermaid::parse(chain(1999, 2000)));
    EXPECT_FALSE(TarvikMermaid::parse(chain(2000, 2001))) << "2,001 nodes";
    EXPECT_TRUE(TarvikMermaid::parse(chain(5000, 100)));
    EXPECT_FALSE(TarvikMermaid::parse(chain(5001, 100))) << "5,001 edges";

    // The filler sits in a comment line, so it changes the size but adds no node or edge. The text
    // is filled to exactly the limit, which is still accepted.
    std::string padded = "graph TD\nA --> B\n%%";
    padded += std::string(TarvikMermaid::maximumBytes - padded.size(), 'x');
    EXPECT_TRUE(TarvikMermaid::parse(padded));
    EXPECT_FALSE(TarvikMermaid::parse(padded + "x")) << "one byte past 1 MiB";
}

TEST(DiagramLayout, RanksByLongestPathAndCentresRows)
{
    using Frames = std::vector<Rect>;
    // Frames are 148 by 56 with a margin of 16. Top-down, nodes in a row are 22 points apart and
    // rows 54, so the second row starts at 16 + 56 + 54 = 126. The fork is 16 + 148 + 22 + 148 +
    // 16 = 350 wide, which centres A at (350 - 148) / 2 = 101. Left to right, ranks are 42 points
    // apart, so the second starts at 16 + 148 + 42 = 206.
    const struct {
        const char* name;
        TarvikDiagram diagram;
        Frames frames; // in node-list order
        Size size;
    } cases[] = {
        {"fork",
         chart({"A", "B", "C"}, {{"A", "B"}, {"A", "C"}}),
         {{101, 16, 148, 56}, {16, 126, 148, 56}, {186, 126, 148, 56}},
         {350, 198}},
        {"diamond",
         chart({"A", "B", "C", "D"}, {{"A", "B"}, {"A", "C"}, {"B", "D"}, {"C", "D"}}),
         {{101, 16, 148, 56}, {16, 126, 148, 56}, {186, 126, 148, 56}, {101, 236, 148, 56}},
         {350, 308}},
        {"longest path",
         chart({"A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"A", "C"}}),
         {{16, 16, 148, 56}, {16, 126, 148, 56}, {16, 236, 148, 56}},
         {180, 308}},
        {"no edges",
         chart({"A", "B", "C"}, {}),
         {{16, 16, 148, 56}, {186, 16, 148, 56}, {356, 16, 148, 56}},
         {520, 88}},
        {"two-node cycle: B ranks 3 above A at 4",
         chart({"A", "B"}, {{"A", "B"}, {"B", "A"}}),
         {{16, 126, 148, 56}, {16, 16, 148, 56}},
         {180, 198}},
        {"self edge: ranks 2 and 3 close up",
         chart({"A", "B"}, {{"A", "A"}, {"A", "B"}}),
         {{16, 16, 148, 56}, {16, 126, 148, 56}},
         {180, 198}},
        {"edge to a missing node places nothing for it",
         chart({"A", "B"}, {{"A", "B"}, {"B", "Z"}}),
         {{16, 16, 148, 56}, {16, 126, 148, 56}},
         {180, 198}},
        {"empty", chart({}, {}), {}, {16, 16}},
        {"left to right: ranks along x, places along y, centred",
         chart({"A", "B", "C"}, {{"A", "B"}, {"A", "C"}}, Direction::leftRight),
         {{16, 55, 148, 56}, {206, 16, 148, 56}, {206, 94, 148, 56}},
         {370, 166}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TarvikDiagramLayout layout(c.diagram);
        Frames frames;
        // A node without a frame becomes an empty rectangle, which matches no expected frame, so
        // the comparison fails instead of reading an empty optional.
        for (const auto& node : c.diagram.nodes)
            frames.push_back(layout.frame(node.id).value_or(Rect{}));
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(layout.size(), c.size);
        // Each edge's ends are the places of the first nodes with its ids; an id without one is unplaced.
        ASSERT_EQ(layout.links().size(), c.diagram.edges.size());
        for (std::size_t i = 0; i < layout.links().size(); ++i) {
            // Links hold positions in placed(), which is ordered row by row and so can differ from
            // the node list. Turning an unplaced end into an empty optional makes it comparable
            // with frame(), which gives the same for an id it does not know.
            const auto frameAt = [&](std::uint32_t place) {
                return place == TarvikDiagramLayout::unplaced ? std::nullopt
                                                              : std::optional(layout.placed()[place].frame);
            };
            EXPECT_EQ(frameAt(layout.links()[i].from), layout.frame(c.diagram.edges[i].from));
            EXPECT_EQ(frameAt(layout.links()[i].to), layout.frame(c.diagram.edges[i].to));
        }
    }
    // A cycle has no longest path, so the growth of its ranks has to be bounded. Two passes over
    // the two edges give the expected ranks: B 1 and A 2 in the first, B 3 and A 4 in the second.
    // Ranks that no node uses leave no gap, so B is drawn in the first row and A in the second.
    const TarvikDiagramLayout cycle(chart({"A", "B"}, {{"A", "B"}, {"B", "A"}}));
    EXPECT_EQ(cycle.placed().front().node.id, "B") << "placed row by row";
    EXPECT_EQ(TarvikDiagramLayout::ranks(chart({"A", "B"}, {{"A", "B"}, {"B", "A"}})),
              (std::unordered_map<std::string, int>{{"A", 4}, {"B", 3}}));
    EXPECT_FALSE(cycle.frame("Z"));
}

TEST(DiagramLayout, FramesNeverOverlapInEitherDirection)
{
    // A wide fan-out with a cycle back to the root and a long chain beside it.
    TarvikDiagram diagram;
    for (int i = 0; i < 30; ++i)
        diagram.nodes.push_back(box("N" + std::to_string(i)));
    // N0 points to the eleven nodes N1 to N11, and N12 to N29 form a separate chain of 18. Many
    // nodes in one rank and many ranks are thus laid out together.
    for (int i = 1; i < 12; ++i)
        diagram.edges.push_back({"N0", "N" + std::to_string(i)});
    for (int i = 12; i < 29; ++i)
        diagram.edges.push_back({"N" + std::to_string(i), "N" + std::to_string(i + 1)});
    // The edge back to the root closes a cycle, which pushes ranks up and tests that the rows
    // still close up without collisions.
    diagram.edges.push_back({"N11", "N0"});
    for (const Direction direction : {Direction::topDown, Direction::leftRight}) {
        diagram.direction = direction;
        const TarvikDiagramLayout layout(diagram);
        ASSERT_EQ(layout.placed().size(), diagram.nodes.size());
        for (std::size_t i = 0; i < layout.placed().size(); ++i) {
            const Rect a = layout.placed()[i].frame;
            // The size must include the 16-point margin beyond the farthest frame on both axes, or
            // the last nodes would touch the edge of the scrolled area.
            EXPECT_LE(a.maxX() + 16, layout.size().width);
            EXPECT_LE(a.maxY() + 16, layout.size().height);
            // Starting at i + 1 compares each pair once and never a frame with itself.
            for (std::size_t j = i + 1; j < layout.placed().size(); ++j)
                EXPECT_FALSE(a.intersects(layout.placed()[j].frame))
                    << layout.placed()[i].node.id << " and " << layout.placed()[j].node.id;
        }
    }
}

TEST(DiagramView, AnchorsOnTheFacingSide)
{
    // The centre is (174, 128), and an anchor is the middle of one side: x 100 or 248 for left and
    // right, y 100 or 156 for top and bottom. The side follows from the larger distance between
    // the centres. In the last case both distances are 50, and the vertical one wins.
    const Rect r{100, 100, 148, 56};
    const struct {
        Rect other;
        Point anchor;
    } cases[] = {
        {{100, 300, 148, 56}, {174, 156}},  // below
        {{100, -100, 148, 56}, {174, 100}}, // above
        {{270, 100, 148, 56}, {248, 128}},  // right
        {{-70, 100, 148, 56}, {100, 128}},  // left
        {r, {174, 100}},                    // same centre: top
        {{150, 150, 148, 56}, {174, 156}},  // a tie goes to the bottom side
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikDiagramView::anchor(r, c.other), c.anchor);
}

// Only the accent is set, and the other theme values stay at their defaults.
TarvikResolvedTheme diagramTheme()
{
    TarvikTheme theme;
    theme.accent = "4F5BD5";
    return TarvikResolvedTheme(theme);
}

TEST(DiagramView, ScrollsWithinABoundedHeightAndRendersBothDirections)
{
    // Up to three rows the view is 8 points taller than the layout: 88, 198 and 308 become 96, 206
    // and 316. Four rows would need 418 + 8 = 426, so the limit of 340 applies and the rest has to
    // be scrolled.
    const struct {
        int rows;
        double height;
    } heights[] = {{1, 96}, {2, 206}, {3, 316}, {4, 340}};
    for (const auto& c : heights) {
        TarvikDiagram diagram = chart({"R0", "X"}, {{"R0", "X"}});
        // Removing X and its edge leaves R0 alone, the start of the chain. The loop then adds one
        // node and one edge for each further row, so the number of rows equals the number of
        // nodes.
        diagram.nodes.pop_back();
        diagram.edges.clear();
        for (int i = 1; i < c.rows; ++i) {
            diagram.nodes.push_back(box("R" + std::to_string(i)));
            diagram.edges.push_back({"R" + std::to_string(i - 1), "R" + std::to_string(i)});
        }
        TestHost host(View(TarvikDiagramView(diagram, diagramTheme())).id("chart"), {360, 600});
        EXPECT_EQ(host.find(id("chart")).frame().height, c.height) << c.rows << " rows";
    }

    const std::string source =
        "```mermaid\nflowchart TD\n  A[Idea] --> B{Worth building?}\n"
        "  B -->|yes| C(Prototype)\n  B -->|no| D((Drop))\n  C --> E[Ask five people "
        "who would use it every single week what they think]\n  E --> F[Ship it to the first hundred people on the "
        "waiting list, then watch closely what each of them does in the first week]\n```";
    for (const Direction direction : {Direction::topDown, Direction::leftRight}) {
        auto diagram = TarvikMermaid::parse(source);
        ASSERT_TRUE(diagram);
        // The direction is replaced after parsing, so both layouts are drawn from the same nodes
        // and edges although the text says TD.
        diagram->direction = direction;
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestHost host(View(TarvikDiagramView(*diagram, diagramTheme())).padding(12), {420, 380},
                          EnvironmentValues().with<ColorSchemeKey>(scheme));
            EXPECT_TRUE(host.contains(text("Worth building?")));
            // The accessibility text is given the number of nodes and then of edges: A to F make
            // 6, and the five arrows make 5.
            EXPECT_TRUE(host.contains(label(TarvikL10n::s("tool.diagram.a11y", {6LL, 5LL}))));
            // Taller and wider than the card, the chart scrolls on both axes.
            const Rect before = host.find(text("Idea")).frame();
            host.scroll({200, 200}, 0, 400);
            host.scroll({200, 200}, 400, 0);
            host.advance(1);
            const Rect after = host.find(text("Idea")).frame();
            // Only the axis along which the ranks run is compared. With frames of 148 by 56
            // points, the five ranks take 528 points top-down and 940 from left to right, so there
            // is more than the card can show on that axis in both cases.
            EXPECT_NE(direction == Direction::topDown ? after.y : after.x,
                      direction == Direction::topDown ? before.y : before.x);
            tarvik::testing::writeRender(host, std::string("diagram-") +
                                                   (direction == Direction::topDown ? "topdown-" : "leftright-") +
                                                   (scheme == ColorScheme::dark ? "dark" : "light"));
        }
    }
}

TEST(DiagramView, BuildsTheNodesOfALongChartAsTheyScrollIntoView)
{
    // A chain of 60 nodes, one rank each, in both directions: the far end lies thousands of points
    // beyond the first screen and shows once scrolled to, and the start shows again on the way back.
    for (const Direction direction : {Direction::topDown, Direction::leftRight}) {
        TarvikDiagram diagram{direction, {box("R0")}, {}};
        for (int i = 1; i < 60; ++i) {
            diagram.nodes.push_back(box("R" + std::to_string(i)));
            diagram.edges.push_back({"R" + std::to_string(i - 1), "R" + std::to_string(i)});
        }
        TestHost host(View(TarvikDiagramView(diagram, diagramTheme())), {420, 380});
        EXPECT_TRUE(host.contains(text("R0")));
        // The last node is part of the diagram but lies far outside the first screen, so it must
        // not have been built yet.
        EXPECT_FALSE(host.contains(text("R59")));
        // Scrolls in 40 separate steps along the chart's main axis, from a point inside the card.
        // A positive distance moves towards the last node and a negative one back to the first.
        const auto scroll = [&](double by) {
            for (int step = 0; step < 40; ++step)
                direction == Direction::topDown ? host.scroll({200, 150}, 0, by) : host.scroll({200, 150}, by, 0);
        };
        // 40 steps of 300 make 12,000 points, more than either chart's length: 60 ranks take 6,578
        // points top-down and 11,390 from left to right. The surplus must be absorbed at the end,
        // or R59 would be scrolled past.
        scroll(300);
        EXPECT_TRUE(host.contains(text("R59"))) << (direction == Direction::topDown ? "top-down" : "left-right");
        // Going back the same distance reaches the start from the far end, so R0 must be shown
        // again.
        scroll(-300);
        EXPECT_TRUE(host.contains(text("R0")));
    }
}

} // namespace diagram_tests
