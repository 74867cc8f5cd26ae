/*
 * The scan takes Swift source as text and reports controls that look as if they do something but
 * don't: chevron rows or links without an action, empty action closures and empty tap gestures.
 * Most of the rules are held in one table of snippets with the lines and kinds expected for each.
 * The other tests cover a very long input, the blanking of comments, and the id and reason of a
 * finding. Order matters throughout, because findings come grouped by kind and not simply by line.
 */
#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include <gtest/gtest.h>

namespace deadControlScanTests {

using TarvikDeadControlScan::Finding;
using Kind = TarvikDeadControlScan::Kind;

// Each snippet is scanned on its own and the findings are compared as an ordered list, so an extra
// finding fails a case just as a missing one does.
TEST(DeadControlScan, FindsWhatPromisesAndDoesNothing)
{
    struct Case {
        std::string name;
        std::string source;
        std::vector<std::pair<std::int64_t, Kind>> found; // line and kind, in order
        // Labels are optional and may cover just the first findings; a case that leaves them out
        // has its lines and kinds checked only.
        std::vector<std::string> labels = {};
    };
    // An arrow shortly before an empty closure suppresses the finding, as in "func make() -> some
    // View { Button(action: {}) }". With 81 spaces after the arrow the closure is reported again,
    // so the look back has a limit.
    const std::string longGap(81, ' ');
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"chevron with an empty action",
         R"(TarvikRow(title: "Settings", trailing: .chevron, action: {}))",
         {{1, Kind::chevronWithoutAction}, {1, Kind::emptyAction}},
         {"Settings", "action: {}"}},
        {"no action at all", "\n  TarvikRow(title: \"A\", trailing: .chevron)", {{2, Kind::chevronWithoutAction}}},
        {"blank action",
         "TarvikRow(title: \"A\", trailing: .chevron, action: {  \n })",
         {{1, Kind::chevronWithoutAction}, {1, Kind::emptyAction}}},
        {"a statement", "TarvikRow(title: \"A\", trailing: .chevron, action: { open() })", {}},
        {"a named action", "TarvikRow(title: \"A\", trailing: .chevron, action: openSettings)", {}},
        {"only a comment in the closure",
         "TarvikRow(title: \"A\", trailing: .chevron, action: { /* later */ })",
         {{1, Kind::chevronWithoutAction}, {1, Kind::emptyAction}}},
        {"disabled", "TarvikRow(title: \"A\", isDisabled: true, trailing: .chevron)", {}},
        {"not disabled",
         "TarvikRow(title: \"A\", isDisabled: false, trailing: .chevron)",
         {{1, Kind::chevronWithoutAction}}},
        {"another trailing", "TarvikRow(title: \"A\", trailing: .valueWithChevron(\"x\"))", {}},
        {"no space", "TarvikRow(title: \"A\", trailing:.chevron)", {}},
        {"without a quoted title",
         "TarvikRow(title: name, trailing: .chevron)",
         {{1, Kind::chevronWithoutAction}},
         {"TarvikRow("}},
        {"subtitle after a variable title",
         "TarvikRow(title: name, subtitle: \"Sub\", trailing: .chevron)",
         {{1, Kind::chevronWithoutAction}},
         {"Sub"}},
        {"parenthesis in a literal",
         "TarvikRow(title: \"a) \\\" (b\", trailing: .chevron)",
         {{1, Kind::chevronWithoutAction}},
         {"a) \\"}},
        {"nested rows",
         "TarvikRow(title: \"Outer\", trailing: .chevron, content: TarvikRow(title: \"In\"))\n"
         "TarvikRow(title: \"B\", action: { go() }) { TarvikRow(title: \"Trail\", trailing: .chevron) }",
         {{1, Kind::chevronWithoutAction}, {2, Kind::chevronWithoutAction}},
         {"Outer", "Trail"}},
        {"an unclosed row before a closed one",
         "TarvikRow(title: \"Open\", trailing: .chevron\nTarvikRow(title: \"Shut\", trailing: .chevron)",
         {{2, Kind::chevronWithoutAction}},
         {"Shut"}},
        {"a row beginning inside a literal",
         "let a = \"TarvikRow(title: \"Q\", trailing: .chevron)",
         {{1, Kind::chevronWithoutAction}},
         {"Q"}},
        {"navigation link",
         "NavigationLink(title: \"N\", trailing: .chevron)\nTarvikRow(title: \"R\", trailing: .chevron)",
         {{2, Kind::chevronWithoutAction}, {1, Kind::chevronWithoutAction}}},
        {"inside comments",
         "// TarvikRow(title: \"A\", trailing: .chevron)\n/* a /* nested */ .onTapGesture {} */",
         {}},
        {"inside a string literal", "let s = \"action: {}\"", {{1, Kind::emptyAction}}},
        {"arrow close before", "func make() -> some View { Button(action: {}) }", {}},
        {"escaping close before", "init(run: @escaping () -> Void) { self.onTapGesture {} }", {}},
        {"arrow far before", "func f() ->" + longGap + "Button(action: {})", {{1, Kind::emptyAction}}},
        {"tap on the next line",
         "x\nText(\"t\").onTapGesture {\n}",
         {{2, Kind::emptyTapGesture}},
         {".onTapGesture {\n}"}},
        {"order of kinds",
         ".onTapGesture {}\nButton(action: {})",
         {{2, Kind::emptyAction}, {1, Kind::emptyTapGesture}}},
    };
    for (const auto& item : cases) {
        const auto findings = TarvikDeadControlScan::scan(item.source, "V.swift");
        std::vector<std::pair<std::int64_t, Kind>> got;
        for (const auto& finding : findings)
            got.emplace_back(finding.line, finding.kind);
        EXPECT_EQ(got, item.found) << item.name;
        // The second condition keeps the index inside the findings when fewer came back than
        // expected; the comparison above has already failed the case by then.
        for (std::size_t index = 0; index < item.labels.size() && index < findings.size(); ++index)
            EXPECT_EQ(findings[index].label, item.labels[index]) << item.name;
    }
}

TEST(DeadControlScan, ReadsAFileOfUnclosedCallsAndCountlessFindingsInOnePass)
{
    // Each call left open, and each finding's line, would otherwise send a walk over the whole text.
    constexpr std::int64_t calls = 200'000;
    std::string source;
    for (std::int64_t call = 0; call < calls; ++call)
        source += "TarvikRow(NavigationLink(\n";
    source += "TarvikRow(title: \"Last\", trailing: .chevron)\n";
    for (std::int64_t tap = 0; tap < calls; ++tap)
        source += ".onTapGesture {}\n";
    const auto findings = TarvikDeadControlScan::scan(source, "Open.swift");
    // The open calls yield nothing, so one row and 200,000 taps remain. The assertion also guards
    // front() and back(), which need a list that is not empty.
    ASSERT_EQ(findings.size(), static_cast<std::size_t>(calls + 1));
    EXPECT_EQ(findings.front(), (Finding{"Open.swift", calls + 1, "Last", Kind::chevronWithoutAction}));
    EXPECT_EQ(findings.back().line, 2 * calls + 1);
}

TEST(DeadControlScan, BlankingKeepsEveryPlaceAndFindingsTheirIdentity)
{
    // One text holds three traps: letters of more than one byte in a line comment, comment marks
    // inside a string literal, and a comment nested in another that runs over a line break.
    const std::string source = "a // ünï\n\"// kept\" /* x\n/* y */ z */b";
    const std::string blanked = TarvikDeadControlScan::withoutComments(source);
    EXPECT_EQ(blanked, "a       \n\"// kept\"     \n            b");
    const auto findings = TarvikDeadControlScan::scan("Button(action: {}); Button(action: {})", "F.swift");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].id(), "F.swift:1:emptyAction");
    // The id is made of file, line and kind, so two findings of one kind on one line share it. It
    // cannot tell such findings apart in a list.
    EXPECT_EQ(findings[0].id(), findings[1].id());
    EXPECT_FALSE(findings[0].reason().empty());
    // The reason has to be worded text, not the key it is looked up by.
    EXPECT_NE(findings[0].reason(), "dead.reason.emptyaction");
}

} // namespace deadControlScanTests
