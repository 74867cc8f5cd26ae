/*
 * Checks how a list of versions turns into the rows of the sheet and the figures of the strip, and
 * how both views react to taps. Histories are written in a short notation that one helper expands
 * into versions, and another helper writes the resulting rows back as one line, so a case reads as
 * input and output. The view tests then use the sample fork or such a history in a test host. The
 * last test renders both views for each colour scheme and two text sizes.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Versions/VersionsSheet.hpp"
#include "TarvikUI/Versions/VersionsStrip.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace versionsViewTests {

namespace {

using namespace tarvik::views;

// A history written as one entry per version: its name, then after ">" the name of the version it
// was built from ("?" for one not in the list), and "*" when it is current.
std::vector<TarvikVersion> history(const std::vector<std::string>& entries)
{
    std::vector<TarvikVersion> versions;
    std::map<std::string, tarvik::Uuid> ids;
    const auto idOf = [&ids](const std::string& name) {
        // emplace keeps an id that is already there, so a name has one id wherever it appears. A
        // parent may be named before its own entry, as in "a>c", and an entry listed twice gets
        // the same id twice.
        return ids.emplace(name, tarvik::Uuid::random()).first->second;
    };
    for (const std::string& entry : entries) {
        std::string name = entry;
        // The star has to go first: it stands at the very end, so in "b>a*" it would otherwise
        // become part of the parent's name.
        const bool current = name.ends_with('*');
        if (current)
            name.pop_back();
        std::optional<tarvik::Uuid> parent;
        if (const auto arrow = name.find('>'); arrow != std::string::npos) {
            // Also works for "?": it gets an id that no version in the list carries, which is how
            // a missing parent is written.
            parent = idOf(name.substr(arrow + 1));
            name.erase(arrow);
        }
        // Runs after the star and the parent are cut off, so the id belongs to the bare name.
        versions.push_back({idOf(name), name, "Change " + name, "3h", parent, current, std::nullopt});
    }
    return versions;
}

// The rows as one line: a version's name, a branch as its name "<" its parent's, the fold as "+n".
std::string shown(const std::vector<TarvikVersionsSheet::Row>& rows)
{
    std::string line;
    for (const auto& row : rows) {
        if (!line.empty())
            line += " ";
        // A row without a version is the fold, and only its count is meaningful here.
        if (!row.version)
            line += "+" + std::to_string(row.collapsedCount);
        else
            line += row.version->name + (row.isBranch ? "<" + row.parentName.value_or("?") : "");
    }
    return line;
}

std::string summary(std::size_t builds, int branches)
{
    return TarvikL10n::s("versions.row.summary", {static_cast<long long>(builds), branches});
}

// Writes four pictures, one for each pairing of scheme and text size, with names such as
// "versions-strip-dark-accessibility". Each pairing needs its own host, as the environment is
// given when the host is built.
void render(View view, Size size, const std::string& name)
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark})
        for (const bool large : {false, true}) {
            TestHost host(view, size,
                          EnvironmentValues().with<ColorSchemeKey>(scheme).with<DynamicTypeSizeKey>(
                              large ? DynamicTypeSize::accessibility3 : DynamicTypeSize::large));
            tarvik::testing::writeRender(host, name + (scheme == ColorScheme::dark ? "-dark" : "-light") +
                                                   (large ? "-accessibility" : ""));
        }
}

} // namespace

TEST(VersionsSheetRows, LinesBranchesFoldsAndBrokenHistories)
{
    // The line runs from the current version back through its parents; other versions built from a
    // shown row of the line follow that row as branches. In the sample, 5 leads back over 3 and 2
    // to 1, and 4 stands after 3. From five versions on, the line keeps its first two and last two
    // and folds the rest: six give "a b +2 e f". In the looping case the walk from c passes b and
    // a and stops on meeting c again.
    const struct {
        const char* what;
        std::vector<std::string> entries;
        std::string rows;
    } cases[] = {
        {"empty", {}, ""},
        {"the sample's fork", {"1", "2>1", "3>2", "4>3", "5>3*"}, "1 2 3 4<3 5"},
        {"no current: the last ends the line", {"a", "b>a", "c>a"}, "a b<a c"},
        {"two current: the first ends the line", {"a", "b>a*", "c>a*"}, "a c<a b"},
        {"a line of four is not folded", {"a", "b>a", "c>b", "d>c*"}, "a b c d"},
        {"a line of five folds one", {"a", "b>a", "c>b", "d>c", "e>d*"}, "a b +1 d e"},
        {"a line of six keeps position 1", {"a", "b>a", "c>b", "d>c", "e>d", "f>e*"}, "a b +2 e f"},
        {"a branch of the current version comes last", {"a", "b>a*", "c>b"}, "a b c<b"},
        {"branches of branches and of folded versions get no row",
         {"a", "b>a", "c>b", "d>c", "e>d", "f>e*", "x>c", "y>x", "z>a"},
         "a z<a b +2 e f"},
        {"a parent missing from the list starts the line", {"b>?", "c>b*"}, "b c"},
        {"links that loop end where they come round", {"a>c", "b>a", "c>b*"}, "a b c"},
        {"a version that is its own parent", {"a>a*"}, "a"},
        {"an id listed twice counts once", {"a", "b>a*", "b>a"}, "a b"},
    };
    for (const auto& each : cases) {
        const auto rows = TarvikVersionsSheet::rows(history(each.entries));
        EXPECT_EQ(shown(rows), each.rows) << each.what;
        // Row ids must differ within one sheet, also when the history lists a version twice or its
        // links loop.
        std::set<std::string> ids;
        for (const auto& row : rows)
            EXPECT_TRUE(ids.insert(row.id()).second) << each.what << ": " << row.id();
    }
    const auto folded = TarvikVersionsSheet::rows(history({"a", "b>a", "c>b", "d>c", "e>d", "f>e*"}));
    // The fold has no version to take an id from, so it gets one of its own; the other rows use
    // their version's id.
    EXPECT_EQ(folded[2].id(), "collapsed-2");
    EXPECT_EQ(folded[0].id(), folded[0].version->id.string());
}

TEST(VersionsStrip, BranchFigureAndWhenItShows)
{
    // In these cases the figure equals the number of versions that nothing was built from: 4 and 5
    // in the first, only f in the long line. Two unconnected versions make two, and a version
    // listed twice counts once.
    const struct {
        std::vector<std::string> entries;
        int branches;
    } cases[] = {
        {{"1", "2>1", "3>2", "4>3", "5>3*"}, 2},
        {{"a", "b>a"}, 1},
        {{"a", "b"}, 2},
        // A line, however long, is one branch.
        {{"a", "b>a", "c>b", "d>c", "e>d", "f>e*"}, 1},
        {{"a", "b>a", "b>a"}, 1},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikVersionsStrip::branchCount(history(each.entries)), each.branches)
            << testing::PrintToString(each.entries);

    int opened = 0;
    // With no version or just one there is no history to open, so the strip does not even show its
    // title.
    for (const auto& few : {history({}), history({"a*"})}) {
        TestHost host(View(TarvikVersionsStrip{few, [&opened] { ++opened; }}), {390, 100});
        EXPECT_FALSE(host.contains(text(TarvikL10n::s("versions.title"))));
    }
    const auto sample = TarvikVersion::sampleFork();
    TestHost host(View(TarvikVersionsStrip{sample, [&opened] { ++opened; }}), {390, 100});
    EXPECT_TRUE(host.contains(text(summary(5, 2))));
    host.find(text(TarvikL10n::s("versions.title"))).tap();
    // The counter is shared with the hosts above, so 1 also means that they opened nothing.
    EXPECT_EQ(opened, 1);

    // One element, read as the title with the two counts; the chevron is not read out.
    const auto elements = host.accessibilityElements();
    // Must hold before the first element is read below.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].accessibility().label, TarvikL10n::s("versions.title") + ", 5 builds, 2 branches");
}

TEST(VersionsStrip, TheSummaryTakesASecondLineOnlyAtAccessibilitySizes)
{
    // Measures the summary's height in a strip only 190 wide, where space for one line is short. A
    // new host is built per text size.
    const auto sample = TarvikVersion::sampleFork();
    const auto summaryHeight = [&](DynamicTypeSize size) {
        TestHost host(View(TarvikVersionsStrip{sample, [] {}}), {190, 200},
                      EnvironmentValues().with<DynamicTypeSizeKey>(size));
        return host.find(id("versions.strip.summary")).frame().height;
    };
    const double standard = summaryHeight(DynamicTypeSize::large);
    // The largest ordinary size must leave the height exactly as it is, so no second line has
    // appeared yet.
    EXPECT_EQ(summaryHeight(DynamicTypeSize::xxxLarge), standard);
    // Half as much again is the mark for a second line, without tying the test to an exact line
    // height.
    EXPECT_GT(summaryHeight(DynamicTypeSize::accessibility1), standard * 1.5);
}

TEST(VersionsSheet, RowsRunTheirVersionAndTheCloseButtonDismisses)
{
    auto sample = TarvikVersion::sampleFork();
    std::vector<std::string> ran;
    int dismissed = 0;
    // The host is tall, so the rows tapped below have space without scrolling. Both callbacks only
    // record what they are told.
    TestHost host(
        View(TarvikVersionsSheet{sample, [&ran](const TarvikVersion& version) { ran.push_back(version.name); },
                                 [&dismissed] { ++dismissed; }}),
        {390, 900});
    host.find(text("1.0 (4)")).tap();
    host.find(text("1.0 (1)")).tap();
    // Branch rows and rows of the line both run their own version, in the order they were tapped.
    EXPECT_EQ(ran, (std::vector<std::string>{"1.0 (4)", "1.0 (1)"}));
    // The sheet reports taps but does not move the current mark itself, so there is still exactly
    // one after two runs.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("versions.node.current"))).size(), 1u);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("versions.node.branch", {"Weekly grid", "1.0 (3)"}))));
    EXPECT_TRUE(host.contains(text("Reminders · 2 days ago")));
    // The spoken label names the parent for a branch, while a version on the line, as the one
    // below, is read with its time.
    EXPECT_TRUE(host.contains(label("1.0 (4), Weekly grid, branch from 1.0 (3)")));
    EXPECT_TRUE(host.contains(label("1.0 (5), Streak bar kept, 3h")));
    host.find(label("Close")).tap();
    EXPECT_EQ(dismissed, 1);

    // The fold is no button: tapping it runs nothing.
    const auto line = history({"a", "b>a", "c>b", "d>c", "e>d", "f>e*"});
    // The second sheet records into the same list, so the earlier taps must be removed first.
    ran.clear();
    TestHost folded(
        View(TarvikVersionsSheet{line, [&ran](const TarvikVersion& version) { ran.push_back(version.name); }, [] {}}),
        {390, 900});
    folded.find(text("+2")).tap();
    EXPECT_TRUE(ran.empty());

    TestHost empty(View(TarvikVersionsSheet{{}, [](const TarvikVersion&) {}, [] {}}), {390, 600});
    // An empty history still opens as a sheet, with the hint but no current mark.
    EXPECT_TRUE(empty.contains(text(TarvikL10n::s("versions.hint"))));
    EXPECT_FALSE(empty.contains(text(TarvikL10n::s("versions.node.current"))));
}

TEST(VersionsViews, Render)
{
    render(View(TarvikVersionsStrip{TarvikVersion::sampleFork(), [] {}}).padding(16), {390, 120}, "versions-strip");
    render(View(TarvikVersionsSheet{TarvikVersion::sampleFork(), [](const TarvikVersion&) {}, [] {}}), {390, 640},
           "versions-sheet");
    // The current version is f, so the line folds c and d, and g follows at the end as a branch of
    // f. This puts a fold and a branch into one picture.
    render(View(TarvikVersionsSheet{history({"a", "b>a", "c>b", "d>c", "e>d", "f>e*", "g>f"}),
                                    [](const TarvikVersion&) {}, [] {}}),
           {390, 640}, "versions-sheet-folded");
}

} // namespace versionsViewTests
